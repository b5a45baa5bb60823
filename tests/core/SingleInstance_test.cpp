// A second instance of the program exits and brings the first to the front.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"

namespace {

TEST(SingleInstanceProcess, SecondProgramExitsAndTheFirstComesToTheFront) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    std::string folder = kwtest::MakeProcessFolder("single_instance_process");
    std::string log = folder + "/data/Orvane/TavoDemo/log.kwlog";
    pid_t first = kwtest::StartGame(folder);
    kwtest::GameProcessGuard guardFirst{first};
    // The second start waits until this line is in the log, so the first process is known to be up
    // when the two meet.
    ASSERT_TRUE(kwtest::WaitForText(log, "change screen mode complete", first)) << kwtest::ReadText(log);

    pid_t second = kwtest::StartGame(folder);
    kwtest::GameProcessGuard guardSecond{second};
    EXPECT_EQ(kwtest::WaitExit(second), 0) << "the second instance must end by itself";
    EXPECT_TRUE(kwtest::WaitForText(log, "another instance asked to come to the front", first)) << kwtest::ReadText(log);

    kill(first, SIGTERM);
    EXPECT_EQ(kwtest::WaitExit(first), 0);
    // The log is read only after the first process has ended, so its last lines can be checked.
    std::string text = kwtest::ReadText(log);
    EXPECT_NE(text.find("shutdown complete..."), std::string::npos) << text;
    // The search starts one character past the first match, so a hit can only be a second "app
    // created" line.
    EXPECT_EQ(text.find("app created", text.find("app created") + 1), std::string::npos)
        << "the second instance wrote into the first one's log";
}

}  // namespace
