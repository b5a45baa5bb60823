#include "sound/DeviceChangeNotifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/AudioDevice.h"

#include <cstdlib>
#include <fstream>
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

TEST_F(WatchTest, WithoutADeviceRetriesBackOffUntilTheSameNamedDeviceComesBack) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetCallback(Reopen);
    g_Open = false;  // started without a device, the default name unchanged
    g_Available = false;
    // Retries 1, 2, 4, 8, 16 polls apart, then every 30.
    std::vector<int> retries;
    for (int poll = 1; poll <= 120; ++poll)
        if (watch.Poll()) retries.push_back(poll);
    EXPECT_EQ(retries, (std::vector<int>{1, 3, 7, 15, 31, 61, 91}));
    EXPECT_EQ(watch.GetRetryWait(), DeviceChangeNotifier::kMaxRetryWait);
    EXPECT_FALSE(g_Open);
    // The same name again: taken up at the next retry, then quiet.
    g_Available = true;
    int polls = 0;
    while (!g_Open && polls < 40) {
        watch.Poll();
        ++polls;
    }
    EXPECT_TRUE(g_Open);
    EXPECT_EQ(polls, 1) << "poll 121: the retry due 30 polls after the one at 91";
    EXPECT_FALSE(watch.Poll());
    EXPECT_EQ(watch.GetRetryWait(), 1);
    EXPECT_EQ(watch.GetLastDefault(), "A");
}

TEST_F(WatchTest, ChangeOfTheOutputsReopensAtOnceWhileRetriesBackOff) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetCallback(Reopen);
    g_Open = false;
    g_Available = false;
    for (int i = 0; i < 20; ++i) watch.Poll();
    ASSERT_GT(watch.GetRetryWait(), 4);
    const int calls = g_Calls;
    g_Name = "B";
    EXPECT_TRUE(watch.Poll()) << "a new default is tried at once";
    EXPECT_EQ(g_Calls, calls + 1);
    EXPECT_EQ(watch.GetRetryWait(), 1) << "and the back-off starts again";
    EXPECT_TRUE(watch.Poll());
    EXPECT_FALSE(watch.Poll());
}

// OpenAL Soft answers the default name from its last device list: a new
// device shows in the list first, the default name may stay as it was.
TEST_F(WatchTest, NewDeviceInTheListCallsBackUnderAnUnchangedDefaultName) {
    static std::vector<std::string> list;
    list = {"A"};
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetSources([] { return g_Name; }, [] { return g_Connected; }, [] { return g_Open; }, [] { return list; });
    watch.Remember();
    EXPECT_FALSE(watch.Poll());
    list = {"A", "Headphones"};
    EXPECT_TRUE(watch.Poll());
    EXPECT_FALSE(watch.Poll());
    list = {"A"};
    EXPECT_TRUE(watch.Poll()) << "one unplugged";
    EXPECT_EQ(g_Calls, 2);
}

TEST_F(WatchTest, LostDeviceThatCannotBeReopenedIsRetriedUnderTheSameName) {
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetCallback(Reopen);
    g_Connected = false;
    g_Available = false;
    EXPECT_TRUE(watch.Poll());  // the loss, at once
    g_Connected = true;         // nothing open any more reports connected
    EXPECT_TRUE(watch.Poll());  // the first retry
    EXPECT_FALSE(watch.Poll());
    g_Available = true;
    EXPECT_TRUE(watch.Poll());  // the second, two polls later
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

// OpenAL Soft's own back ends: the null one (headless runs) lists one
// output, which is also the default; repeated queries agree, so the watch
// on the real sources sees no change.
TEST(WatchOnOpenAL, BackEndListsItsOutputAsTheDefaultAndStaysUnchanged) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const std::string driver = drivers ? drivers : "";
    const std::string expected = driver == "null" ? "No Output" : driver == "wave" ? "Wave File Writer" : "";
    if (expected.empty()) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null or wave";
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::System);
    for (int i = 0; i < 3; ++i) {
        const kw::platform::AudioOutputs outputs = kw::platform::GetAudioOutputs();
        EXPECT_EQ(outputs.devices, std::vector<std::string>{expected});
        EXPECT_EQ(outputs.defaultName, expected);
    }
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetSources(nullptr, nullptr, [] { return true; });
    static int calls = 0;
    watch.SetCallback([] { ++calls; });
    watch.Remember();
    EXPECT_EQ(watch.GetLastDefault(), expected);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(watch.Poll());
    EXPECT_EQ(calls, 0);
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    EXPECT_TRUE(watch.Poll()) << "the back end gone: list and name empty";
    EXPECT_EQ(watch.GetLastDefault(), "");
    watch.SetSources(nullptr, nullptr);
    watch.SetCallback(nullptr);
}

// The same on the wave writer, in a process of its own (OpenAL Soft picks
// its back end once; the writer needs a file to offer its output).
TEST(WatchOnOpenAL, WaveBackEndToo) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers && std::string(drivers) == "wave") GTEST_SKIP() << "in the child";
    const char* tmp = std::getenv("KW_TEST_TMP");
    const std::string folder = tmp ? tmp : "/tmp";
    const std::string config = folder + "/watch_wave.conf";
    std::ofstream(config) << "[wave]\nfile = " << folder << "/watch_wave.wav\n";
    const std::string command = "ALSOFT_CONF='" + config + "' ALSOFT_DRIVERS=wave /proc/" +
                                std::to_string(getpid()) +
                                "/exe --gtest_filter='WatchOnOpenAL.BackEnd*' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
