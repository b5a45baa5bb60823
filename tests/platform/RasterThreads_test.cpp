// The software OpenGL driver under the window layer: its rasteriser runs on
// two threads unless the user chose a count.
#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/GlRenderDevice.h"
#include "platform/Window.h"

using namespace kw::platform;

namespace {

// Goes through this process's thread folders in /proc and compares the start of each thread's name
// with the prefix. When the folder can't be opened it returns -1, which no real count can equal.
int CountThreadsNamed(const std::string& prefix) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++count;
    }
    closedir(dir);
    return count;
}

TEST(SoftwareRasteriser, RunsOnTwoThreadsAndAUsersCountIsKept) {
    // A count inherited from the caller's environment would be kept, as the second half of the
    // test shows, and would hide the default of 2.
    unsetenv("LP_NUM_THREADS");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ASSERT_TRUE(InitVideo()) << SDL_GetError();
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "2");
    SDL_Window* window = SDL_CreateWindow("gl", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block destroys the device, and with it the GL context, before
        // SDL_DestroyWindow takes away the window it draws on.
        CGlRenderDevice device;
        if (DeviceFailed(device.CreateOrReset(window, 0, 0, false))) GTEST_SKIP() << device.GetErrorText();
        if (device.GetRendererName().find("llvmpipe") == std::string::npos)
            GTEST_SKIP() << "not llvmpipe: " << device.GetRendererName();
        // Counted while the device is still alive, since the rasteriser's threads belong to its
        // context.
        EXPECT_EQ(CountThreadsNamed("llvmpipe-"), 2);
    }
    SDL_DestroyWindow(window);
    QuitVideo();
    // InitVideo has already written "2" by now, so a user's choice is imitated by overwriting it.
    // If "3" survives the second InitVideo, the default fills only an absent value.
    setenv("LP_NUM_THREADS", "3", 1);
    ASSERT_TRUE(InitVideo());
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
    QuitVideo();
}

}  // namespace
