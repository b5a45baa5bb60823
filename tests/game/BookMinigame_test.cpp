// The book's lock through the mini-game harness: press sequences and the
// state and hint they leave, the wrong code's ten-frame pause, a scene with
// too few objects, and a skip in the finishing frame.

#include "game/minigames/BookMinigame.h"
#include "MinigameHarness.h"

#include <string>

namespace {

using game::CBookMinigame;
using game::test::Box;
using game::test::Picture;

// The cover, then per button: pressed area, pressed picture, raised area,
// raised picture; button d's areas are centred on (60 d, 50) in the scene.
std::string BookObjects(int buttons = 5, int extra = 0) {
    std::string objects = Picture("cover");
    for (int d = 1; d <= buttons; ++d) {
        std::string n = std::to_string(d);
        objects += Box("pa" + n, 60.0f * d, 50) + Picture("pp" + n) + Box("ra" + n, 60.0f * d, 50) + Picture("rp" + n);
    }
    for (int i = 0; i < extra; ++i) objects += Picture("x" + std::to_string(i));
    return objects;
}

class BookTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CBookMinigame>* MakeBook(const std::string& objects) {
        game::test::PuzzleScene scene{objects, {}, 512, 512, "2"};
        return Make<CBookMinigame>(scene, "minigame_book");
    }
    // A click on button d in design space (the scene sits at (256, 103)).
    bool Press(game::CMinigame* g, int d) { return Click(g, 256.0f + 60.0f * d, 153.0f); }
};

struct BookCase {
    const char* name;
    const char* presses;  // digits of the buttons clicked, in order
    int frames;
    bool solved;
    int32_t number;
    const char* hint;
    int downCount;
};

class BookMoves : public BookTest, public ::testing::WithParamInterface<BookCase> {};

TEST_P(BookMoves, LeaveTheStateAndHint) {
    const BookCase& c = GetParam();
    auto* book = MakeBook(BookObjects());
    ASSERT_NE(book, nullptr);
    Start(book);
    EXPECT_EQ(HintName(book), "rp3");
    for (const char* p = c.presses; *p; ++p) EXPECT_TRUE(Press(book, *p - '0')) << *p;
    Frames(book, c.frames);
    EXPECT_EQ(Solved(), c.solved);
    EXPECT_EQ(book->m_FinishCalls, c.solved ? 1 : 0);
    EXPECT_EQ(book->GetNumber(), c.number);
    EXPECT_EQ(HintName(book), c.hint);
    int down = 0;
    for (int i = 0; i < CBookMinigame::kButtonCount; ++i) {
        const auto& b = book->GetButton(i);
        down += b.down;
        EXPECT_EQ(b.pressed->GetAlpha(), b.down ? 100.0f : 0.0f);
        EXPECT_EQ(b.raised->GetAlpha(), b.down ? 0.0f : 100.0f);
    }
    EXPECT_EQ(down, c.downCount);
}

INSTANTIATE_TEST_SUITE_P(
    Book, BookMoves,
    ::testing::Values(BookCase{"RightCodeFinishesOnTheThirdUpdate", "34152", 3, true, 341520, "pp2", 5},
                      BookCase{"RightCodeTwoUpdatesAreNotEnough", "34152", 2, false, 341520, "pp2", 5},
                      BookCase{"FirstRightDigitPointsAtTheSecond", "3", 0, false, 30, "rp4", 1},
                      BookCase{"RaisingTheLastDigitTakesItBack", "344", 0, false, 30, "rp4", 1},
                      BookCase{"RaisingAnEarlierDigitResetsAll", "343", 0, false, 0, "rp3", 0},
                      BookCase{"AWrongDigitPointsAtItself", "35", 0, false, 350, "pp5", 2},
                      BookCase{"WrongCodeStaysDownForNineUpdates", "12345", 9, false, 123450, "pp5", 5},
                      BookCase{"WrongCodePopsUpAtTheTenth", "12345", 10, false, 0, "rp3", 0},
                      BookCase{"RightCodeAfterAReset", "343" "34152", 3, true, 341520, "pp2", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookTest, ClicksNeedAViewAndAButton) {
    auto* book = MakeBook(BookObjects());
    EXPECT_FALSE(Press(book, 3)) << "no view kept yet";
    EXPECT_FALSE(Move(book, 0, 0));
    Start(book);
    EXPECT_TRUE(Move(book, 0, 0));
    EXPECT_FALSE(Click(book, 60.0f * 3, 50.0f)) << "a scene point without the offset misses";
    for (char d : std::string("34152")) Press(book, d - '0');
    Frames(book, 1);
    EXPECT_EQ(book->GetState(), CBookMinigame::kSolved);
    EXPECT_TRUE(Press(book, 2)) << "the solved book swallows clicks";
    EXPECT_EQ(book->GetNumber(), 341520);
    book->Stop();
    EXPECT_FALSE(Press(book, 2));
    // No saved record: a loaded game starts with every button up.
    EXPECT_TRUE(Record(book).empty());
}

// Groups were taken while p < count - 1, so 19 or 20 objects read past the
// list; now five whole groups (21 objects) are required.
class BookObjectCount : public BookTest, public ::testing::WithParamInterface<int> {};

TEST_P(BookObjectCount, TooFewObjectsAreReportedAndLeaveTheBookInert) {
    int count = GetParam();
    // Four whole buttons and the first objects of the fifth.
    std::string objects = BookObjects(4);
    const char* fifth[] = {"pa5", "pp5", "ra5", "rp5"};
    for (int i = 0; i < count - 17 && i < 4; ++i) objects += i % 2 ? Picture(fifth[i]) : Box(fifth[i], 300, 50);
    auto* book = MakeBook(objects);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(Scene()->GetObjectCount(), count);
    Start(book);
    if (count < CBookMinigame::kObjectsNeeded) {
        EXPECT_FALSE(book->IsReady());
        ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
        EXPECT_NE(qe::test::g_Boxes[0].find("needed"), std::string::npos) << qe::test::g_Boxes[0];
        EXPECT_FALSE(Press(book, 3));
        EXPECT_EQ(HintName(book), "");
        Frames(book, 3);
        book->Skip();
        Frames(book, 1);
        EXPECT_TRUE(Solved()) << "a skip still completes the block";
    } else {
        EXPECT_TRUE(book->IsReady());
        EXPECT_TRUE(qe::test::g_Boxes.empty());
        EXPECT_TRUE(Press(book, 3));
    }
}

INSTANTIATE_TEST_SUITE_P(Book, BookObjectCount, ::testing::Values(18, 19, 20, 21));

TEST_F(BookTest, SkipInTheFinishingFrameFinishesOnce) {
    auto* book = MakeBook(BookObjects());
    Start(book);
    for (char d : std::string("34152")) Press(book, d - '0');
    book->Update();
    book->Update();
    ASSERT_EQ(book->GetState(), CBookMinigame::kFinishing);
    book->Skip();
    Frames(book, 3);
    EXPECT_EQ(book->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

}  // namespace
