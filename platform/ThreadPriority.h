#pragma once
// Scheduling priority of a thread.

#include <thread>

namespace kw::platform {

// Asks for time-critical scheduling (the lowest real-time priority) of the
// thread. False when the system refuses, as it does without root or a
// real-time limit; the thread then keeps the ordinary priority.
bool SetThreadTimeCritical(std::thread::native_handle_type thread);

}  // namespace kw::platform
