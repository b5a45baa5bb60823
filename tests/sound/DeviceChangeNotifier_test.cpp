#include "sound/DeviceChangeNotifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kw::sound;

namespace {

std::string g_Name;
bool g_Connected = true;
bool g_Open = true;       // a device is open
bool g_Available = true;  // the reopen finds one
int g_Calls = 0;

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Name = "A";
        g_Connected = true;
        g_Open = true;
        g_Available = true;
        g_Calls = 0;
        auto& watch = DeviceChangeNotifier::Instance();
        watch.SetSources([] { return g_Name; }, [] { return g_Connected; }, [] { return g_Open; });
        watch.SetCallback([] { ++g_Calls; });
        watch.Remember();
    }
    void TearDown() override {
        DeviceChangeNotifier::Instance().SetSources(nullptr, nullptr);
        DeviceChangeNotifier::Instance().SetCallback(nullptr);
    }
};

struct Step {
    const char* name;
    bool connected;
    int callsAfter;
};

struct WatchCase {
    const char* title;
    std::vector<Step> steps;
};

class WatchSequenceTest : public WatchTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchSequenceTest, CallsBackOncePerChange) {
    int i = 0;
    for (const Step& step : GetParam().steps) {
        g_Name = step.name;
        g_Connected = step.connected;
        DeviceChangeNotifier::Instance().Poll();
        EXPECT_EQ(g_Calls, step.callsAfter) << "step " << i << " (" << step.name << ")";
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WatchSequenceTest,
    ::testing::Values(
        WatchCase{"FirstPollOnTheStartDefault", {{"A", true, 0}}},
        WatchCase{"SameNameTwice", {{"A", true, 0}, {"A", true, 0}}},
        WatchCase{"AToBToA", {{"B", true, 1}, {"B", true, 1}, {"A", true, 2}, {"A", true, 2}}},
        WatchCase{"NoDeviceLeftThenOneComesBack", {{"", true, 1}, {"", true, 1}, {"A", true, 2}}},
        WatchCase{"LostDeviceUnderTheSameName", {{"A", false, 1}, {"A", true, 1}}},
        WatchCase{"ChangeAndLossInOnePollCallOnce", {{"B", false, 1}, {"B", true, 1}}}),
    [](const auto& info) { return std::string(info.param.title); });

// The reopen of the fake device layer: a device opens when one is there.
void Reopen() {
    ++g_Calls;
    g_Open = g_Available;
}

TEST_F(WatchTest, WithoutADeviceEveryPollRetriesUntilTheSameNamedDeviceComesBack) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetCallback(Reopen);
    g_Open = false;  // started without a device, the default name unchanged
    g_Available = false;
    EXPECT_TRUE(watch.Poll());
    EXPECT_TRUE(watch.Poll());
    EXPECT_EQ(g_Calls, 2);
    EXPECT_FALSE(g_Open);
    g_Available = true;
    EXPECT_TRUE(watch.Poll());
    EXPECT_TRUE(g_Open);
    EXPECT_FALSE(watch.Poll());  // open again: back to watching for changes
    EXPECT_EQ(g_Calls, 3);
    EXPECT_EQ(watch.GetLastDefault(), "A");
}

TEST_F(WatchTest, LostDeviceThatCannotBeReopenedIsRetriedUnderTheSameName) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetCallback(Reopen);
    g_Connected = false;
    g_Available = false;
    EXPECT_TRUE(watch.Poll());  // the loss
    g_Connected = true;         // nothing open any more reports connected
    EXPECT_TRUE(watch.Poll());
    g_Available = true;
    EXPECT_TRUE(watch.Poll());
    EXPECT_FALSE(watch.Poll());
    EXPECT_EQ(g_Calls, 3);
}

TEST_F(WatchTest, DefaultAtStartIsRemembered) {
    EXPECT_EQ(DeviceChangeNotifier::Instance().GetLastDefault(), "A");
    g_Name = "B";
    DeviceChangeNotifier::Instance().Remember();
    EXPECT_FALSE(DeviceChangeNotifier::Instance().Poll());
    EXPECT_EQ(g_Calls, 0);
}

TEST_F(WatchTest, WithoutCallbackAChangeIsOnlyNoted) {
    DeviceChangeNotifier::Instance().SetCallback(nullptr);
    g_Name = "B";
    EXPECT_FALSE(DeviceChangeNotifier::Instance().Poll());
    EXPECT_EQ(DeviceChangeNotifier::Instance().GetLastDefault(), "B");
}

TEST_F(WatchTest, ThreadStartsAndStopsPromptly) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.StartThread();
    EXPECT_TRUE(watch.IsThreadRunning());
    watch.StopThread();
    EXPECT_FALSE(watch.IsThreadRunning());
}

}  // namespace
