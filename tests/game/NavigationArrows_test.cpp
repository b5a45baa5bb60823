// The navigation arrows: the angle byte (359 -> 255, 360 -> 0, 180 -> 127,
// negative angles made positive), a parse that keeps only "arrow" children
// and at most 255 of them, unknown scenes and levels reported, hover on a
// passage fading in only its arrow, and every arrow hidden again after a
// scene change.

#include "core/Log.h"
#include "core/Settings.h"
#include "game/window/NavigationArrows.h"
#include "quest/QuestData.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shared with RecordBox, a free function that has no fixture to write to. SetUp clears it, so each
// test sees its own messages alone.
std::vector<std::string> g_Boxes;
int RecordBox(const char* caption, const char* text) {
    g_Boxes.push_back(std::string(caption) + ": " + text);
    return 1;
}

// A scene script that reports one hover.
struct HoverScript : qe::ISceneScript {
    // Tests set kind and opens before calling OnMouseMove, and the arrows then read them through
    // GetHover and GetHoverScene. This stands in for a real hit test, so the mouse position passed
    // along does not matter.
    int kind = 0;
    qe::CScene* opens = nullptr;
    void OnSceneEvent(bool) override {}
    bool OnClick(qe::CSceneObject*, const char*) override { return false; }
    bool OnMouseMove(const kw::core::CPoint&, const char*) override { return false; }
    bool ClickCheatMarker(const kw::core::CPoint&) override { return false; }
    void DrawCheatMarkers(kw::graphics::CRenderer&) override {}
    void SetCheatMarkersVisible(bool) override {}
    // The hovered object is null throughout, so an arrow has to be chosen from the kind of hover
    // and the scene it opens.
    std::pair<qe::CSceneObject*, int> GetHover() const override { return {nullptr, kind}; }
    qe::CScene* GetHoverScene() const override { return opens; }
};

// Members are destroyed from last to first, so the view, the script and the arrows go before the
// world whose scenes they work with, and the data the world was created from goes last.
struct NavigationArrowsTest : ::testing::Test {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    game::CNavigationArrows arrows;
    HoverScript script;
    qe::CSceneView view;

    void SetUp() override {
        g_Boxes.clear();
        kw::core::SetMessageBoxPresenter(RecordBox);
        kw::core::SetMessageBoxesSuppressed(false);
        // Four scenes are known: hall, yard, attic and the smaller desk. Names such as cellar,
        // ghost and nowhere are absent on purpose, since the tests use them as unknown scenes.
        ASSERT_TRUE(data.CompileXmlText("<q><Structure><level id=\"L\">"
                                        "<scene id=\"hall\" guid=\"H\" flags=\"1\" size=\"1024 768\"/>"
                                        "<scene id=\"yard\" guid=\"Y\" flags=\"0\" size=\"1024 768\"/>"
                                        "<scene id=\"attic\" guid=\"A\" flags=\"0\" size=\"1024 768\"/>"
                                        "<scene id=\"desk\" guid=\"D\" flags=\"2\" size=\"400 300\"/>"
                                        "</level></Structure></q>"));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(world, nullptr);
        world->FindScene("hall")->SetScript(&script);
        // The arrows ask for the top scene through this callback each time it is needed, so a
        // scene set in the view by Show counts without being passed again.
        arrows.SetTopSceneSource([this] { return view.GetScene(); });
    }
    void TearDown() override {
        // The script is a fixture member and is destroyed before the world, so the hall must let
        // go of it here or it would keep a pointer to a dead object.
        world->FindScene("hall")->SetScript(nullptr);
        kw::core::SetMessageBoxesSuppressed(true);
        kw::core::SetMessageBoxPresenter(nullptr);
    }
    // Wraps the given levels in the root element and parses them against the world made for level
    // L. The assertion can stand in this helper because it returns void.
    void Parse(const std::string& levels) {
        kw::core::CSettings document;
        ASSERT_TRUE(document.ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<arrows>" + levels + "</arrows>"));
        arrows.ParseDocument(*world, document);
    }
    void Show(const char* scene) {
        // The view must hold the new scene before the arrows are told, because OnSceneChanged is
        // handed the view and not the scene.
        view.SetSceneRaw(world->FindScene(scene));
        arrows.OnSceneChanged(view);
    }
    // Alphas come in document order. Without a current entry the list is empty, so a comparison
    // with zeros also proves that the scene has its arrows.
    std::vector<int> Alphas() const {
        std::vector<int> out;
        if (const auto* entry = arrows.GetCurrentEntry())
            for (const auto& a : entry->arrows) out.push_back(a.alpha);
        return out;
    }
};

struct AngleCase {
    int degrees;
    int stored;
};
class ArrowAngle : public ::testing::TestWithParam<AngleCase> {};

// The stored byte is the angle, first brought into 0 to 359, times 255 / 359 with the fraction
// dropped.
TEST_P(ArrowAngle, IsStoredAsTheBytePartOf359Degrees) {
    EXPECT_EQ(game::CNavigationArrows::EncodeAngle(GetParam().degrees), GetParam().stored) << GetParam().degrees;
}
// 180 gives 127.9 and is stored as 127. -90 and -450 both become 270, which gives 191.8 and so
// 191; 1000 becomes 280 and gives 198. A full turn in either direction comes out as 0.
INSTANTIATE_TEST_SUITE_P(Angles, ArrowAngle,
                         ::testing::Values(AngleCase{359, 255}, AngleCase{360, 0}, AngleCase{180, 127},
                                           AngleCase{0, 0}, AngleCase{90, 63}, AngleCase{-90, 191},
                                           AngleCase{-1, 255}, AngleCase{-360, 0}, AngleCase{-450, 191},
                                           AngleCase{1000, 198}));

TEST(ArrowAngleDraw, RotatesByTheByteOver128TimesPi) {
    // The constant is 3.1415, and a more exact pi would fall outside the float tolerance. Storing
    // divides by 359 and drawing by 128, so a round trip is not exact: 180 degrees is stored as
    // 127 and drawn at about 178.6.
    EXPECT_FLOAT_EQ(game::CNavigationArrows::DecodeAngle(128), 3.1415f);
    EXPECT_FLOAT_EQ(game::CNavigationArrows::DecodeAngle(64), 3.1415f / 2);
}

TEST_F(NavigationArrowsTest, OnlyArrowChildrenAreArrowsAndUnknownNamesAreReported) {
    // The yard stands under another level, so its entry must be passed over although the world
    // does have a scene of that name.
    Parse("<level id=\"other\"><scene id=\"yard\"><arrow crossscene_id=\"hall\" pos=\"1 1\" angle=\"0\"/></scene></level>"
          "<level id=\"L\">"
          "<scene id=\"hall\">"
          "<arrow crossscene_id=\"yard\" pos=\"100.5 200\" angle=\"-90\"/>"
          "<note text=\"not an arrow\"/>"
          "<arrow crossscene_id=\"cellar\" pos=\"300 400\" angle=\"359\"/>"
          "<arrow crossscene_id=\"attic\" pos=\"10 20\" angle=\"north\"/>"
          "</scene>"
          "<scene id=\"ghost\"><arrow crossscene_id=\"hall\" pos=\"5 6\" angle=\"180\"/></scene>"
          "</level>");
    const auto& entries = arrows.GetEntries();
    // One entry for the hall and one for the ghost, whose scene is null but which is kept with its
    // arrow.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].scene, world->FindScene("hall"));
    ASSERT_EQ(entries[0].arrows.size(), 2u) << "the note and the arrow without a number are no arrows";
    EXPECT_EQ(entries[0].arrows[0].target, world->FindScene("yard"));
    EXPECT_FLOAT_EQ(entries[0].arrows[0].position.X, 100.5f);
    EXPECT_FLOAT_EQ(entries[0].arrows[0].position.Y, 200.0f);
    EXPECT_EQ(entries[0].arrows[0].angle, 191);
    EXPECT_EQ(entries[0].arrows[1].target, nullptr) << "an arrow to an unknown scene stays, with no target";
    EXPECT_EQ(entries[0].arrows[1].angle, 255);
    EXPECT_EQ(entries[1].scene, nullptr);
    EXPECT_EQ(entries[1].arrows.size(), 1u);
    // Two unknown scenes give two messages, in document order. The arrow with the angle "north" is
    // dropped without one, and so is the note.
    EXPECT_EQ(g_Boxes, (std::vector<std::string>{"Error: Navigation arrows: can't find scene 'cellar' in level 'L'.",
                                                 "Error: Navigation arrows: can't find scene 'ghost' in level 'L'."}));

    // A scene entry without scene is never current.
    Show("yard");
    EXPECT_EQ(arrows.GetCurrentEntry(), nullptr);
    // The yard had arrows in the other level alone, so it has none here.
    EXPECT_FALSE(arrows.HasArrows());
}

TEST_F(NavigationArrowsTest, AScenesArrowsStopAt255) {
    std::string many;
    // Each arrow's angle is its own index, which lets the test tell which ones were kept.
    for (int i = 0; i < 300; ++i) many += "<arrow crossscene_id=\"yard\" pos=\"1 2\" angle=\"" + std::to_string(i) + "\"/>";
    Parse("<level id=\"L\"><scene id=\"hall\">" + many + "</scene>"
          "<scene id=\"yard\"><arrow crossscene_id=\"hall\" pos=\"7 8\" angle=\"10\"/></scene></level>");
    const auto& entries = arrows.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries[0].arrows.size(), 255u);
    // The last one kept is number 254, so the first 255 survive and the later 45 are dropped.
    EXPECT_EQ(entries[0].arrows[254].angle, game::CNavigationArrows::EncodeAngle(254));
    ASSERT_EQ(entries[1].arrows.size(), 1u) << "the next scene is read as it stands";
    EXPECT_FLOAT_EQ(entries[1].arrows[0].position.X, 7.0f);
    EXPECT_EQ(entries[1].scene, world->FindScene("yard"));
}

TEST_F(NavigationArrowsTest, AMissingLevelGivesNoArrows) {
    Parse("<level id=\"other\"><scene id=\"hall\"><arrow crossscene_id=\"yard\" pos=\"1 1\" angle=\"0\"/></scene></level>");
    EXPECT_TRUE(arrows.GetEntries().empty());
    // One message for the level, and none for the scene or the arrow inside the level that was
    // passed over.
    EXPECT_EQ(g_Boxes, (std::vector<std::string>{
                           "Error: Naviagtion arrows: can't find level 'L' in properties/navigation_arrows.xml"}));
    Show("hall");
    EXPECT_FALSE(arrows.HasArrows());
}

TEST_F(NavigationArrowsTest, HoveringAPassageFadesInOnlyItsArrow) {
    Parse("<level id=\"L\"><scene id=\"hall\">"
          "<arrow crossscene_id=\"yard\" pos=\"100 100\" angle=\"0\"/>"
          "<arrow crossscene_id=\"attic\" pos=\"200 100\" angle=\"90\"/>"
          "<arrow crossscene_id=\"nowhere\" pos=\"300 100\" angle=\"180\"/>"
          "</scene></level>");
    Show("hall");
    ASSERT_TRUE(arrows.HasArrows());

    // The kind and the scene must both be set before the move, because the highlight is chosen
    // during OnMouseMove.
    script.kind = qe::scripts::kHoverDoor;
    script.opens = world->FindScene("attic");
    EXPECT_FALSE(arrows.OnMouseMove({10, 10})) << "the move goes on to the scenes";
    // The highlight is an index into the current entry's arrows, and the attic's arrow is the
    // second.
    EXPECT_EQ(arrows.GetHighlighted(), 1);
    arrows.Update(100);  // 85 per 100 ms
    EXPECT_EQ(Alphas(), (std::vector<int>{0, 85, 0}));
    // Six updates of 85 would make 510, so the alpha has to stop at 255, the most a full fade
    // reaches after 300 ms.
    for (int i = 0; i < 5; ++i) arrows.Update(100);
    EXPECT_EQ(Alphas(), (std::vector<int>{0, 255, 0}));

    // Another passage: the first fades out while the second fades in.
    script.opens = world->FindScene("yard");
    arrows.OnMouseMove({10, 10});
    EXPECT_EQ(arrows.GetHighlighted(), 0);
    // Both arrows move by the same 85 in one update: the yard's rises from 0 to 85 while the
    // attic's falls from 255 to 170.
    arrows.Update(100);
    EXPECT_EQ(Alphas(), (std::vector<int>{85, 170, 0}));

    // A passage to a close-up highlights nothing.
    script.kind = qe::scripts::kHoverCloseUp;
    script.opens = world->FindScene("desk");
    arrows.OnMouseMove({10, 10});
    EXPECT_EQ(arrows.GetHighlighted(), -1);

    // After a scene change every arrow starts hidden until the next move.
    script.kind = qe::scripts::kHoverDoor;
    script.opens = world->FindScene("yard");
    arrows.OnMouseMove({10, 10});
    // The scene is the same one and the script still reports the door to the yard, yet the
    // highlight is dropped. The update after it therefore leaves the alphas at 0, since no new
    // move has asked for the hover.
    Show("hall");
    EXPECT_EQ(arrows.GetHighlighted(), -1);
    EXPECT_EQ(Alphas(), (std::vector<int>{0, 0, 0}));
    arrows.Update(100);
    EXPECT_EQ(Alphas(), (std::vector<int>{0, 0, 0}));

    // With the compass every arrow fades in.
    arrows.SetCompassOn(true);
    // 20 ms at 85 per 100 ms is 17. The arrow without a target fades in with the others, as the
    // compass does not look at hover.
    arrows.Update(20);
    EXPECT_EQ(Alphas(), (std::vector<int>{17, 17, 17}));
}

TEST_F(NavigationArrowsTest, TheDemoFileNamesOnlyScenesOfTheDemoLevels) {
    // The macro is a string literal that joins with the path after it. A file that cannot be
    // opened would leave the text empty, and the compile check below is where that would show.
    std::ifstream in(KW_SOURCE_DIR "/data/pack/properties/quest.xml");
    std::stringstream text;
    text << in.rdbuf();
    qe::CQuestData demo;
    ASSERT_TRUE(demo.CompileXmlText(text.str()));
    std::unique_ptr<qe::CQuestWorld> level(demo.CreateQuestWorld("Level1", nullptr, nullptr));
    ASSERT_NE(level, nullptr);
    kw::core::CSettings document;
    // The empty u"" in front makes the whole joined literal UTF-16, which the macro's own plain
    // literal would not be.
    ASSERT_TRUE(document.LoadXml(u"" KW_SOURCE_DIR "/data/pack/properties/navigation_arrows.xml"));
    arrows.ParseDocument(*level, document);
    // Each scene name that cannot be found is reported in a box, so an empty list means that the
    // names in the file were resolved.
    EXPECT_EQ(g_Boxes, std::vector<std::string>{});
    // Without this check a file that yields no entries would pass, because the loop below would
    // have nothing to test.
    ASSERT_FALSE(arrows.GetEntries().empty());
    for (const auto& entry : arrows.GetEntries()) {
        EXPECT_NE(entry.scene, nullptr);
        for (const auto& arrow : entry.arrows) EXPECT_NE(arrow.target, nullptr);
    }
}

}  // namespace
