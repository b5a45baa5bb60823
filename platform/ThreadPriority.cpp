/*
 * Moves a thread to the SCHED_FIFO policy at its minimum priority, which still runs ahead of
 * threads under ordinary scheduling.
 */
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

namespace kw::platform {

bool SetThreadTimeCritical(std::thread::native_handle_type thread) {
    sched_param param;
    std::memset(&param, 0, sizeof(param));
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return pthread_setschedparam(thread, SCHED_FIFO, &param) == 0;
}

}  // namespace kw::platform
