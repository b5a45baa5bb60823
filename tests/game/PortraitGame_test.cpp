// The portrait through the mini-game harness: drops and the placement they
// give (distance and angle either way), pick-up reach, the shines, the
// whole solve, the saved record and its load (also during the final
// shine), the parameters, missing objects and the skip.

#include "game/minigames/PortraitGame.h"
#include "MinigameHarness.h"

#include <cmath>
#include <string>

namespace {

using game::CPortraitGame;
using game::test::Argument;
using game::test::Group;
using game::test::Picture;

// Piece i lies at (100 + 120 i, 700), far from every place.
kw::core::CVector2 Home(int i) { return {100.0f + 120.0f * float(i), 700.0f}; }

std::string Piece(const std::string& id, kw::core::CVector2 at, float angle) {
    return Picture(id, at.X, at.Y, "none", angle);
}

std::string PortraitObjects(const std::string& skip = "", int tilted = -1, float angle = 0.0f) {
    std::string objects;
    if (skip != "quit_b") objects += Picture("quit_b");
    if (skip != "help_b") objects += Picture("help_b");
    for (int i = 0; i < CPortraitGame::kFragments; ++i) {
        std::string name = "fragment_" + std::to_string(i);
        if (skip == name) continue;
        std::string children;
        if (skip != name + "/object") children += Piece("object", Home(i), i == tilted ? angle : 0.0f);
        if (skip != name + "/effect") children += Piece("effect", Home(i), 0.0f);
        objects += Group(name, children);
    }
    return objects;
}

const std::vector<Argument> kPortraitArguments = {
    {"shine_duration", "400"}, {"final_shine_duration", "800"}, {"piece_sound", "piece"}, {"shine_sound", "shine"}};

class PortraitTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CPortraitGame>* MakePortrait(const std::string& objects = PortraitObjects(),
                                                     std::vector<Argument> args = kPortraitArguments) {
        game::test::PuzzleScene scene{objects, std::move(args)};
        return Make<CPortraitGame>(scene, "minigame_portrait");
    }
    static kw::core::CVector2 Place(int i) { return kw::core::CVector2(CPortraitGame::kPlaces[size_t(i)]); }
    // Picks fragment i up at its piece, carries it to at and drops it there.
    void Carry(CPortraitGame* p, int i, kw::core::CVector2 at) {
        kw::core::CVector2 from = p->GetFragment(i).piece->GetPos();
        ASSERT_TRUE(Click(p, from.X, from.Y));
        ASSERT_EQ(p->GetCarried(), i);
        EXPECT_TRUE(Move(p, at.X, at.Y));
        EXPECT_TRUE(Click(p, at.X, at.Y));
    }
    void PlaceAll(CPortraitGame* p, int count = CPortraitGame::kFragments) {
        for (int i = 0; i < count; ++i) {
            Carry(p, i, Place(i));
            if (p->GetState() == CPortraitGame::kShine) Frames(p, 30, 16);
        }
    }
};

struct DropCase {
    const char* name;
    float dx, dy;
    float angleDegrees;
    bool placed;
};

class PortraitDrops : public PortraitTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(PortraitDrops, PlaceOnlyNearAndNearlyUpright) {
    const DropCase& c = GetParam();
    auto* p = MakePortrait(PortraitObjects("", 2, c.angleDegrees * CPortraitGame::kPi / 180.0f));
    ASSERT_TRUE(p->IsReady());
    Start(p);
    kw::core::CVector2 at = Place(2) + kw::core::CVector2(c.dx, c.dy);
    Carry(p, 2, at);
    const auto& f = p->GetFragment(2);
    EXPECT_EQ(f.free, !c.placed);
    EXPECT_EQ(p->GetState(), c.placed ? CPortraitGame::kShine : CPortraitGame::kPlaying);
    EXPECT_EQ(m_Audio.m_Log.back(), c.placed ? "shine" : "piece");
    if (c.placed) {
        EXPECT_EQ(f.piece->GetPos().X, Place(2).X);
        EXPECT_EQ(f.effect->GetPos().Y, Place(2).Y);
        EXPECT_EQ(f.piece->GetAngle(), 0.0f) << "the placed piece stands upright";
        EXPECT_EQ(p->GetPlacedCount(), 1);
        EXPECT_EQ(p->GetCarried(), 2) << "until its shine ends";
    } else {
        EXPECT_EQ(f.piece->GetPos().X, at.X) << "dropped where it is";
        EXPECT_EQ(p->GetCarried(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Portrait, PortraitDrops,
    ::testing::Values(DropCase{"NineteenPixelsAwaySnapsIn", 19, 0, 0, true},
                      DropCase{"TwentyPixelsAwayStays", 0, 20, 0, false},
                      DropCase{"TurnedTwentyFiveDegreesSnapsIn", 0, 0, 25, true},
                      DropCase{"TurnedBackTwentyFiveDegreesSnapsIn", 0, 0, -25, true},
                      DropCase{"TurnedTwentySixDegreesStays", 0, 0, 26, false},
                      DropCase{"TurnedBackThirtyDegreesStays", 0, 0, -30, false},
                      DropCase{"TurnedBackNinetyDegreesStays", 5, 5, -90, false},
                      DropCase{"AFullTurnLessTenSnapsIn", 0, 0, 350, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortraitTest, PickUpReachesOneHundredToTheNearestFreePiece) {
    auto* p = MakePortrait();
    Start(p);
    EXPECT_FALSE(Click(p, Home(0).X, Home(0).Y - 100.0f)) << "at 100 nothing is picked up";
    EXPECT_EQ(m_Audio.m_Log, std::vector<std::string>{"piece"}) << "the piece sound plays anyway";
    EXPECT_FALSE(Move(p, 10, 10)) << "nothing carried";
    // 70 from piece 1, 50 from piece 2.
    EXPECT_TRUE(Click(p, Home(1).X + 70.0f, Home(1).Y));
    EXPECT_EQ(p->GetCarried(), 2);
    // The carried piece follows the mouse, over the skip button too.
    EXPECT_TRUE(Move(p, 958, 115));
    EXPECT_EQ(p->GetFragment(2).piece->GetPos().X, 958.0f);
}

TEST_F(PortraitTest, ShinesRiseAndFallAndBlockClicksThenTheLastPlacementFinishes) {
    auto* p = MakePortrait();
    Start(p);
    Carry(p, 0, Place(0));
    ASSERT_EQ(p->GetState(), CPortraitGame::kShine);
    qe::CSceneObject* effect = p->GetFragment(0).effect;
    Frames(p, 1, 100);
    EXPECT_NEAR(effect->GetAlpha(), 0.5f, 1e-5f);
    Frames(p, 1, 100);
    EXPECT_NEAR(effect->GetAlpha(), 1.0f, 1e-5f);
    EXPECT_FALSE(Click(p, Home(1).X, Home(1).Y)) << "no pick-up during a shine";
    EXPECT_FALSE(Move(p, 0, 0));
    EXPECT_EQ(HintName(p), "object");
    EXPECT_EQ(p->GetHintObject(""), p->GetFragment(1).piece) << "the first free piece";
    Frames(p, 2, 100);
    EXPECT_EQ(p->GetState(), CPortraitGame::kPlaying);
    EXPECT_EQ(effect->GetAlpha(), 0.0f);
    EXPECT_EQ(p->GetCarried(), -1);

    for (int i = 1; i < CPortraitGame::kFragments; ++i) {
        Carry(p, i, Place(i));
        if (i < CPortraitGame::kFragments - 1) Frames(p, 4, 100);
    }
    ASSERT_EQ(p->GetState(), CPortraitGame::kFinalShine);
    Frames(p, 4, 100);
    for (int i = 0; i < CPortraitGame::kFragments; ++i) EXPECT_NEAR(p->GetFragment(i).effect->GetAlpha(), 1.0f, 1e-5f);
    Frames(p, 4, 100);
    EXPECT_EQ(p->GetState(), CPortraitGame::kFinishing);
    EXPECT_FALSE(Solved());
    Frames(p, 2, 16);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(p->m_FinishCalls, 1);
}

TEST_F(PortraitTest, SavedRecordRestoresPlacedAndFreePieces) {
    auto* p = MakePortrait(PortraitObjects("", 5, 0.3f));
    Start(p);
    PlaceAll(p, 3);
    Carry(p, 4, {600.7f, 400.2f});
    std::vector<uint8_t> record = Record(p);
    ASSERT_EQ(record.size(), size_t(CPortraitGame::kRecordSize));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 8), "PortraitMinigame");
    std::string bytes(record.begin(), record.end());
    EXPECT_EQ(qe::test::U32At(bytes, 96), 91u);
    EXPECT_EQ(qe::test::U32At(bytes, 100), 0u) << "fragment 0 placed";
    EXPECT_EQ(qe::test::U32At(bytes, 100 + 3 * 16), 1u) << "fragment 3 free";

    bool loaded = false;
    auto* again = SaveAndReload<CPortraitGame>(p, &loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(loaded);
    Start(again);
    EXPECT_EQ(again->GetPlacedCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again->GetPlaced(i), i);
        EXPECT_EQ(again->GetFragment(i).piece->GetPos().X, Place(i).X);
    }
    EXPECT_EQ(again->GetFragment(4).piece->GetPos().X, 600.0f) << "truncated";
    EXPECT_EQ(again->GetFragment(4).effect->GetPos().Y, 400.0f);
    EXPECT_FLOAT_EQ(again->GetFragment(5).effect->GetAngle(), 0.3f);
    EXPECT_EQ(again->GetHintObject(""), again->GetFragment(3).piece);
    EXPECT_FALSE(Click(again, Place(1).X, Place(1).Y)) << "a placed piece is not picked up again";
    EXPECT_TRUE(Click(again, 600, 400));
    EXPECT_EQ(again->GetCarried(), 4);
}

// Saved during the final shine, the portrait loaded with nothing free and
// never finished; it now shines again and finishes.
TEST_F(PortraitTest, ALoadWithEveryPiecePlacedFinishes) {
    auto* p = MakePortrait();
    Start(p);
    PlaceAll(p);
    ASSERT_EQ(p->GetState(), CPortraitGame::kFinalShine);
    auto* again = SaveAndReload<CPortraitGame>(p);
    ASSERT_NE(again, nullptr);
    Start(again);
    EXPECT_EQ(again->GetState(), CPortraitGame::kFinalShine);
    Frames(again, 12, 100);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(again->m_FinishCalls, 1);
}

TEST_F(PortraitTest, RecordWithAnotherNameVersionOrLengthIsRefused) {
    auto* p = MakePortrait();
    std::vector<uint8_t> good = Record(p);
    std::vector<uint8_t> version = good, name = good, truncated(good.begin(), good.end() - 4), nan = good;
    version[96] = 90;
    name[8] = 'Q';
    // Fragment 6's angle no number: the piece could never be placed.
    nan[211] = 0x7F, nan[210] = 0xC0;
    Carry(p, 0, {500, 100});
    for (const auto& bad : {version, name, truncated, nan}) EXPECT_FALSE(LoadRecord(p, bad));
    EXPECT_EQ(p->GetFragment(0).piece->GetPos().X, 500.0f) << "a refused record moves nothing";
    EXPECT_TRUE(LoadRecord(p, good));
    EXPECT_EQ(p->GetFragment(0).piece->GetPos().X, Home(0).X);
}

TEST_F(PortraitTest, ParameterKeysMustBeEqual) {
    auto* p = MakePortrait(PortraitObjects(), {{"shine_duration_ms", "400"}, {"final_shine_duration", "1e3"}});
    EXPECT_EQ(p->GetShineDuration(), 0.0f);
    EXPECT_EQ(p->GetFinalShineDuration(), 1000.0f);
    EXPECT_TRUE(LogHas("portrait: no shine_duration"));
    // Without a shine duration a placement shines for no time.
    Start(p);
    Carry(p, 0, Place(0));
    Frames(p, 1, 16);
    EXPECT_EQ(p->GetState(), CPortraitGame::kPlaying);
    EXPECT_EQ(p->GetFragment(0).effect->GetAlpha(), 0.0f);
}

class PortraitMissing : public PortraitTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PortraitMissing, ObjectIsReportedAndOnlyTheSkipWorks) {
    SetDifficulty(0);
    auto* p = MakePortrait(PortraitObjects(GetParam()));
    EXPECT_FALSE(p->IsReady());
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find(std::string("'") + GetParam() + "'"), std::string::npos) << qe::test::g_Boxes[0];
    Start(p);
    EXPECT_FALSE(Click(p, Home(6).X, Home(6).Y));
    Frames(p, 5);
    EXPECT_EQ(Record(p).size(), size_t(CPortraitGame::kRecordSize));
    EXPECT_TRUE(Click(p, 958, 115));
    Frames(p, 1);
    EXPECT_TRUE(Solved());
}

INSTANTIATE_TEST_SUITE_P(Portrait, PortraitMissing,
                         ::testing::Values("quit_b", "help_b", "fragment_6", "fragment_3/object", "fragment_0/effect"));

TEST_F(PortraitTest, SkipClearsTheShinesAndFinishesOnce) {
    auto* p = MakePortrait();
    Start(p);
    PlaceAll(p);
    Frames(p, 2, 100);
    p->Skip();
    p->Skip();
    Frames(p, 12, 100);
    for (int i = 0; i < CPortraitGame::kFragments; ++i) EXPECT_EQ(p->GetFragment(i).effect->GetAlpha(), 0.0f);
    EXPECT_EQ(p->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

TEST(PortraitAngles, NormaliseIntoTheHalfOpenTurn) {
    EXPECT_NEAR(CPortraitGame::NormalisedDegrees(CPortraitGame::kPi), 180.0f, 1e-4f);
    EXPECT_NEAR(CPortraitGame::NormalisedDegrees(-CPortraitGame::kPi), 180.0f, 1e-4f);
    EXPECT_NEAR(CPortraitGame::NormalisedDegrees(7.0f * CPortraitGame::kTwoPi + 0.1f), 0.1f * 180.0f / CPortraitGame::kPi,
                1e-2f);
    EXPECT_TRUE(std::isfinite(CPortraitGame::NormalisedDegrees(1e30f)));
}

}  // namespace
