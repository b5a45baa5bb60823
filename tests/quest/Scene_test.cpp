// Scenes: the demo hall drawn through the recording device (order and
// places), click order front to back, visits, video pausing under
// close-ups, depth order after a load (ties by signed guid, stable), saved
// sizes and refused states, and growing the live list of an empty scene.

#include "quest/QuestWorld.h"
#include "quest/SceneScript.h"
#include "../graphics/RendererTestSupport.h"
#include "SceneObjectTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace qe::test;

namespace {

// A level built from a document, the way the quest data builds it.
struct Level {
    // Members are destroyed in reverse order of declaration, so with data first the world goes
    // away before the data it was built from.
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    explicit Level(const std::string& xml) {
        // A gtest ASSERT returns from its function and does not compile in a constructor, so a
        // document that fails to compile is reported here and the build still runs on.
        EXPECT_TRUE(data.CompileXmlText(xml));
        world = std::make_unique<qe::CQuestWorld>(nullptr);
        world->Build(data.GetLevel(0), nullptr, nullptr);
    }
    qe::CScene& Scene(int i = 0) { return *world->GetScene(i); }
};

// Notes the name of each object it is offered before deciding, and reports a reaction just for the
// one named in reactTo. So clicks shows the order in which a scene offered its objects, up to and
// including the one that reacted.
struct RecordingScript : qe::ISceneScript {
    std::vector<std::string> clicks, events;
    std::string reactTo;
    void OnSceneEvent(bool open) override { events.push_back(open ? "open" : "close"); }
    bool OnClick(qe::CSceneObject* object, const char*) override {
        clicks.push_back(object->GetName().str());
        return object->GetName() == reactTo.c_str();
    }
    bool OnMouseMove(const kw::core::CPoint&, const char*) override { return false; }
    bool ClickCheatMarker(const kw::core::CPoint&) override { return false; }
    void DrawCheatMarkers(kw::graphics::CRenderer&) override {}
    void SetCheatMarkersVisible(bool) override {}
};

// The outline runs (x0,0), (x1,0), (x1,10), (x0,10). With the height fixed at 10, a square from 0
// to 10 holds the point (5, 5) and one from 20 to 30 does not.
std::string Square(const char* id, const char* guid, int x0, int x1) {
    auto p = [](int x, int y) { return "<point offset=\"" + std::to_string(x) + " " + std::to_string(y) + "\"/>"; };
    return std::string("<area id=\"") + id + "\" guid=\"" + guid + "\">" + p(x0, 0) + p(x1, 0) + p(x1, 10) + p(x0, 10) + "</area>";
}

TEST(Scene, ClicksGoFrontToBackUntilTheScriptReacts) {
    // A and C cover the same place and B lies beside them. A click at (5, 5) must therefore pass
    // over B and offer A, the earlier record, before C.
    Level level(OneScene(Square("A", "A", 0, 10) + Square("B", "B", 20, 30) + Square("C", "C", 0, 10)));
    qe::CScene& scene = level.Scene();
    EXPECT_FALSE(scene.Click({5, 5}, "")) << "no script, no click";
    RecordingScript script;
    script.reactTo = "C";
    scene.SetScript(&script);
    EXPECT_TRUE(scene.Click({5, 5}, ""));
    EXPECT_EQ(script.clicks, (std::vector<std::string>{"A", "C"}));
    script.clicks.clear();
    script.reactTo = "";
    scene.GetObject(0)->AddFlags(qe::CSceneObject::kHidden);
    EXPECT_FALSE(scene.Click({5, 5}, ""));
    EXPECT_EQ(script.clicks, (std::vector<std::string>{"A", "C"})) << "hidden objects at the top level are still offered";
    // The script is declared after the level and so destroyed before it. Detaching it leaves the
    // scene without a pointer to a dead object while the level is torn down.
    scene.SetScript(nullptr);
}

TEST(Scene, VisitsStopAtTwoAndTheScriptHearsShowAndHide) {
    Level level(OneScene(Square("A", "A", 0, 10)));
    qe::CScene& scene = level.Scene();
    RecordingScript script;
    scene.SetScript(&script);
    // Three shows give three open events but a count of two: the cap applies to the visits, not to
    // what the script hears.
    for (int i = 0; i < 3; ++i) scene.Show();
    scene.Hide(true);
    EXPECT_EQ(scene.GetVisits(), 2);
    EXPECT_EQ(script.events, (std::vector<std::string>{"open", "open", "open", "close"}));
    qe::CSaveWriter w;
    // The block gets its full length from GetSaveSize before SaveState writes into it. The other
    // saves in these tests keep the same order.
    w.GetBlock().Resize(scene.GetSaveSize());
    scene.SaveState(w);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    // The state opens with two integers: the number of live objects, here the one square, then the
    // visits, here held at 2.
    EXPECT_EQ(r.ReadInt(), 1);
    EXPECT_EQ(r.ReadInt(), 2);
    scene.SetScript(nullptr);
}

TEST(Scene, HidingForACloseUpKeepsVideosPlaying) {
    // One video sits at the top level and one inside a group, so stopping has to reach the
    // children of a group as well.
    const char* videos =
        "<video id=\"once\" guid=\"V1\" video_id=\"none.webm\" animation_flags=\"1\"/>"
        "<group id=\"g\" guid=\"G\"><video id=\"inner\" guid=\"V2\" video_id=\"none.webm\" animation_flags=\"1\"/></group>";
    Level level(OneScene(videos));
    qe::CScene& scene = level.Scene();
    // These casts check nothing. They hold because the ids in the document above belong to a video
    // and to a group whose first child is a video.
    auto* once = static_cast<qe::CVideoObject*>(scene.FindObject("once"));
    auto* inner = static_cast<qe::CVideoObject*>(static_cast<qe::CGroupObject*>(scene.FindObject("g"))->GetChildren()[0].get());
    // The video already plays once the level is built, without a call to Show. If it did not, the
    // checks further down for a stopped video would prove nothing.
    ASSERT_TRUE(once->IsPlaying());
    scene.Hide(false);
    EXPECT_TRUE(once->IsPlaying());
    EXPECT_TRUE(inner->IsPlaying());
    scene.Hide(true);
    EXPECT_FALSE(once->IsPlaying()) << "a video that does not loop stops";
    EXPECT_FALSE(inner->IsPlaying());
}

TEST(Scene, DeclaredSaveSizeOfAnImageAndAGroupOfThree) {
    Level level(OneScene("<image id=\"i\" image_id=\"x\"/><group id=\"g\"><image id=\"a\" image_id=\"x\"/>"
                         "<image id=\"b\" image_id=\"x\"/><image id=\"c\" image_id=\"x\"/></group>"));
    // 96 is 8 bytes of header, 24 ahead of the objects' own records, 12 for the single image, 16
    // for the group and 3 * 12 for the images in it.
    EXPECT_EQ(level.Scene().GetSaveSize(), 96);
}

// Gives the live objects of one level these depths and saves them sorted;
// a fresh copy of the level loads the state: its new order.
std::vector<std::string> OrderAfterLoad(const std::string& xml, const std::vector<float>& depths) {
    // Both levels come from the same text and start in record order, so a different order in the
    // loaded one can come just from the state.
    Level saved(xml), loaded(xml);
    qe::CScene& scene = saved.Scene();
    for (size_t i = 0; i < depths.size(); ++i) scene.GetObject(int(i))->SetDepth(depths[i]);
    scene.SetSortFlag(true);
    qe::CSaveWriter w;
    w.GetBlock().Resize(scene.GetSaveSize());
    scene.SaveState(w);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    // ASSERT needs a function that returns void, so a refused state is reported here and the names
    // are still collected.
    EXPECT_TRUE(loaded.Scene().LoadState(r));
    std::vector<std::string> names;
    for (int i = 0; i < loaded.Scene().GetObjectCount(); ++i) names.push_back(loaded.Scene().GetObject(i)->GetName().str());
    return names;
}

TEST(Scene, DepthTiesAfterALoadPutTheGreaterSignedGuidInFront) {
    // "+++++++++++" is the guid with every bit set: -1 as a signed number.
    std::string xml = OneScene(Square("top_bit", "+++++++++++", 0, 1) + Square("one", "0", 0, 1) + Square("two", "1", 0, 1));
    // The middle depth is greater by about 6e-8, which still counts as a tie, so the guids decide.
    // An exact comparison of depths would put "one" in front, and an unsigned comparison of guids
    // "top_bit".
    EXPECT_EQ(OrderAfterLoad(xml, {-1.0f, -1.0f + 5e-8f, -1.0f}), (std::vector<std::string>{"two", "one", "top_bit"}));
    // Depths that clearly differ outrank the guids: -1 comes before -2 and -2 before -3, so "one"
    // now precedes "two" although its guid is the smaller.
    EXPECT_EQ(OrderAfterLoad(xml, {-3.0f, -1.0f, -2.0f}), (std::vector<std::string>{"one", "two", "top_bit"}));
}

TEST(Scene, EqualDepthsAndGuidsKeepTheirOrderThroughALoad) {
    std::string objects;
    // The areas carry no guid, so at equal depth nothing tells them apart and just the stability
    // of the sort keeps them in order. A list of a few objects could stay in order even under an
    // unstable sort.
    for (int i = 0; i < 40; ++i) objects += "<area id=\"o" + std::to_string(i) + "\"/>";
    std::string xml = OneScene(objects);
    std::vector<std::string> recordOrder;
    for (int i = 0; i < 40; ++i) recordOrder.push_back("o" + std::to_string(i));
    EXPECT_EQ(OrderAfterLoad(xml, std::vector<float>(40, 2.0f)), recordOrder);
    // A chain of depths each within the epsilon of the next, spanning more
    // than it: the comparison is no strict weak ordering, the sort must
    // still give every object once.
    std::vector<float> chain(40);
    for (int i = 0; i < 40; ++i) chain[size_t(i)] = 1.0f + float(i % 3) * 6e-8f;
    std::vector<std::string> order = OrderAfterLoad(xml, chain);
    // The order among near ties is left open, so both lists are sorted by name and compared for
    // content; a lost or doubled object makes them differ. recordOrder needs sorting too, because
    // as text "o10" comes before "o2".
    std::sort(order.begin(), order.end());
    std::vector<std::string> sorted = recordOrder;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
}

TEST(Scene, AStateWithAnotherLiveCountOrAnObjectOfAnotherGuidFails) {
    Level level(OneScene(Square("A", "A", 0, 10) + Square("B", "B", 0, 10)));
    qe::CScene& scene = level.Scene();
    qe::CSaveWriter w;
    w.GetBlock().Resize(scene.GetSaveSize());
    scene.SaveState(w);
    ASSERT_EQ(w.GetLength(), scene.GetSaveSize());
    std::vector<uint8_t> bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength());
    // Takes the bytes by value, so they stay alive while the reader uses them. The loads all go
    // into the same live scene.
    auto load = [&](std::vector<uint8_t> b) {
        qe::CSaveReader r(b.data(), int32_t(b.size()));
        return scene.LoadState(r);
    };
    // The untouched state has to load first, or the refusals below could have some other cause
    // than the damage.
    EXPECT_TRUE(load(bytes));
    auto fewer = bytes;
    // Byte 0 is the low byte of the live count, which is 2 for A and B. The values 1 and 3 try a
    // state of a shorter and of a longer list.
    fewer[0] = 1;
    EXPECT_FALSE(load(fewer));
    auto more = bytes;
    more[0] = 3;
    EXPECT_FALSE(load(more));
    auto cut = bytes;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(load(cut));
    auto other = bytes;
    // Byte 33 is the second byte of that record. Flipping its lowest bit gives the saved object
    // another guid than the live one.
    other[8 + 24 + 1] ^= 1;  // the first object's own record
    EXPECT_FALSE(load(other));
}

TEST(Scene, AnEmptySceneGrowsItsLiveListForAnInsertion) {
    Level level(OneScene(""));
    qe::CScene& scene = level.Scene();
    ASSERT_EQ(scene.GetCapacity(), 0);
    // Both insert calls accept a null neighbour, which is all an empty scene can offer. The
    // objects are handed over to the scene and join its list in Update.
    scene.InsertObjectBefore(new qe::CAreaObject(&scene), nullptr);
    scene.InsertObjectAfter(new qe::CAreaObject(&scene), nullptr);
    scene.Update();
    EXPECT_EQ(scene.GetObjectCount(), 2);
    EXPECT_GE(scene.GetCapacity(), 2);
    Level other(OneScene(""));
    other.Scene().AddObject(new qe::CAreaObject(&other.Scene()));
    other.Scene().AddObject(new qe::CAreaObject(&other.Scene()));
    other.Scene().Update();
    EXPECT_EQ(other.Scene().GetObjectCount(), 2);
}

TEST(Scene, AnObjectOfACustomKindIsPassedOverAndTheNextOneBuilt) {
    // Nothing is registered for "lever" here. Each of the two lever records stands before a plain
    // area, one pair at the top level and one in the group, which shows that reading resumes at
    // the right place.
    Level level(OneScene("<area id=\"custom\" ctype=\"lever\"/>" + Square("A", "A", 0, 10) +
                         "<group id=\"g\"><area id=\"inner\" ctype=\"lever\"/><area id=\"kept\"/></group>"));
    qe::CScene& scene = level.Scene();
    ASSERT_EQ(scene.GetObjectCount(), 2);
    EXPECT_EQ(scene.GetObject(0)->GetName(), "A");
    auto* group = static_cast<qe::CGroupObject*>(scene.FindObject("g"));
    ASSERT_EQ(group->GetChildren().size(), 1u);
    EXPECT_EQ(group->GetChildren()[0]->GetName(), "kept");
    // 8 bytes of header, 24 ahead of the objects' own records, 12 for A, 16 for the group and 12
    // for "kept". The records passed over add nothing.
    EXPECT_EQ(scene.GetSaveSize(), 8 + 24 + 12 + 16 + 12);
}

// A custom kind: an area that knows its own class.
struct Lever : qe::CAreaObject {
    using qe::CAreaObject::CAreaObject;
    // Live objects are clones of the built ones. Without this override the inherited Clone would
    // make the copy, and it does not know Lever.
    qe::CSceneObject* Clone() const override { return new Lever(*this); }
};
qe::CSceneObject* MakeLever(qe::CScene* scene) { return new Lever(scene); }

struct CtypeCase {
    // Becomes part of the log's name, so it has to differ from case to case.
    const char* what;
    const char* registered;  // the name the creator is registered under, or none
    bool built;
};
class SceneCtype : public ::testing::TestWithParam<CtypeCase> {};

TEST_P(SceneCtype, ARegisteredCustomKindIsBuiltAndAnUnknownOneSkippedWithALogLine) {
    const CtypeCase& c = GetParam();
    LogCapture log(std::string("quest_ctype_") + c.what);
    const size_t earlier = log.Text().size();  // lines held from before the log opened
    auto logged = [&](const char* line) { return log.Text().find(line, earlier) != std::string::npos; };
    if (c.registered) qe::RegisterObjectType(c.registered, MakeLever);
    auto points = "<point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/><point offset=\"0 10\"/>";
    Level level(OneScene(std::string("<area id=\"custom\" guid=\"C1\" ctype=\"lever\">") + points + "</area>" +
                         Square("A", "A", 0, 10) + "<group id=\"g\"><area id=\"inner\" guid=\"C2\" ctype=\"lever\"/></group>"));
    // Registering null takes the creator out again. This comes right after the build, ahead of the
    // ASSERTs that may leave the test early, because the registration would otherwise reach other
    // tests that count on "lever" being unknown.
    if (c.registered) qe::RegisterObjectType(c.registered, nullptr);
    qe::CScene& scene = level.Scene();
    auto* group = static_cast<qe::CGroupObject*>(scene.FindObject("g"));
    ASSERT_NE(group, nullptr);
    qe::CSceneObject* custom = scene.FindObject("custom");
    if (c.built) {
        ASSERT_EQ(scene.GetObjectCount(), 3);
        ASSERT_NE(dynamic_cast<Lever*>(custom), nullptr) << "the live clone keeps the custom class";
        EXPECT_EQ(custom->GetGuid(), qe::ParseGuid("C1")) << "loaded from its record";
        EXPECT_TRUE(custom->HitTest({5, 5}));
        ASSERT_EQ(group->GetChildren().size(), 1u);
        EXPECT_NE(dynamic_cast<Lever*>(group->GetChildren()[0].get()), nullptr);
        EXPECT_FALSE(logged("has no creator")) << log.Text();
    } else {
        EXPECT_EQ(scene.GetObjectCount(), 2);
        EXPECT_EQ(custom, nullptr);
        EXPECT_TRUE(group->GetChildren().empty());
        EXPECT_TRUE(logged("scene 'S': object 'custom' of type 'lever' has no creator")) << log.Text();
        EXPECT_TRUE(logged("object 'inner' of type 'lever' has no creator")) << log.Text();
    }
    // A stands at index 1 behind the built lever and moves up to 0 when the lever was skipped.
    EXPECT_EQ(scene.GetObject(c.built ? 1 : 0)->GetName(), "A");
}

// The "crank" case shows that having some creator registered is not enough: the name must match
// the ctype.
INSTANTIATE_TEST_SUITE_P(Registry, SceneCtype,
                         ::testing::Values(CtypeCase{"registered", "lever", true}, CtypeCase{"unregistered", nullptr, false},
                                           CtypeCase{"other_name", "crank", false}));

TEST(Scene, AddRemoveAndInsertEditTheLiveListAtTheNextUpdate) {
    Level level(OneScene(Square("A", "A", 0, 10) + Square("B", "B", 0, 10)));
    qe::CScene& scene = level.Scene();
    qe::CSceneObject* top = scene.ClonePrototype("B");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(scene.ClonePrototype("nothing"), nullptr);
    // Until the next Update the list keeps its old count of 2. The clone then arrives at index 0,
    // in front of A and B.
    scene.AddObject(top);
    EXPECT_EQ(scene.GetObjectCount(), 2);
    scene.Update();
    ASSERT_EQ(scene.GetObjectCount(), 3);
    EXPECT_EQ(scene.GetObject(0), top);
    scene.RemoveObject(scene.FindObject("A"));
    scene.Update();
    EXPECT_EQ(scene.GetObjectCount(), 2);
    EXPECT_EQ(scene.FindObject("A"), nullptr);
    qe::CSceneObject* pending = new qe::CAreaObject(&scene);
    scene.InsertObjectAfter(pending, top);
    scene.RemoveObject(pending);  // dropped before it arrives
    scene.Update();
    EXPECT_EQ(scene.GetObjectCount(), 2);
}

// ------------------------------------------------------------ drawing

class SceneDraw : public kw::graphics::test::RecordingRendererTest {
protected:
    // The working directory changes before the declarations and clips load, since these calls are
    // given no path. getcwd returns its buffer on success and null on failure, hence the
    // comparison with m_Old.
    void SetUp() override {
        RecordingRendererTest::SetUp();
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(KW_BIN_DIR "/../pack_source"), 0);
        kw::graphics::CTextureManager::Instance().Clear();
        ASSERT_TRUE(m_Decls.BuildFromXml());
        kw::graphics::CTextureManager::Instance().CreateTextureInfo(m_Decls);
        ASSERT_TRUE(kw::misc::anim::ClipsLoader::Instance().Load());
    }
    // The clips and textures live in singletons, so they are emptied here, while the base fixture
    // is still up, and do not reach the next test. The directory comes last because a failed
    // ASSERT skips whatever follows it.
    void TearDown() override {
        kw::misc::anim::ClipsLoader::Instance().Clear();
        kw::graphics::CTextureManager::Instance().Clear();
        RecordingRendererTest::TearDown();
        ASSERT_EQ(chdir(m_Old), 0);
    }
    // Top-left corners of the drawn quads, in drawing order.
    std::vector<kw::core::CVector2> Corners(size_t perQuad) {
        std::vector<kw::core::CVector2> out;
        auto v = DrawnVertices();
        // Taking the smallest x and y makes the order of vertices within a quad irrelevant.
        // perQuad must be above zero, or the loop would not advance. Adding 0.5 before the floor
        // turns a shifted 667.5 back into 668.
        for (size_t i = 0; i + perQuad <= v.size(); i += perQuad) {
            float x = v[i].x, y = v[i].y;
            for (size_t k = 1; k < perQuad; ++k) {
                x = std::min(x, v[i + k].x);
                y = std::min(y, v[i + k].y);
            }
            // Pixel centres: the renderer moves vertices by half a pixel.
            out.push_back({std::floor(x + 0.5f), std::floor(y + 0.5f)});
        }
        return out;
    }
    // Exact comparison works because Corners returns whole numbers. If several quads share a
    // corner, the earliest drawn one is found.
    static int Find(const std::vector<kw::core::CVector2>& corners, kw::core::CVector2 at) {
        for (size_t i = 0; i < corners.size(); ++i)
            if (corners[i] == at) return int(i);
        return -1;
    }

    kw::graphics::CTextureDeclarations m_Decls;
    char m_Old[4096];
};

TEST_F(SceneDraw, TheDemoHallDrawsBackToFrontAtItsPlaces) {
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
    qe::CQuestWorld world(nullptr);
    world.Build(data.GetLevel(0), nullptr, nullptr);
    qe::CScene* hall = world.FindScene("hall");
    ASSERT_NE(hall, nullptr);

    StartFrame();
    // One picture alone gives the vertex count of a quad.
    m_Renderer->DrawImageRect(kw::graphics::CTextureManager::Instance().GetImage("obj_coin"), {0, 0, 8, 8}, -1, {});
    size_t perQuad = FlushedVertices();
    ASSERT_GT(perQuad, 0u);
    // The probe quad has its corner at (0, 0) as well. Left among the drawn quads, it would be
    // taken for the background.
    m_Device->ClearLog();
    m_Renderer->Flush();
    ASSERT_TRUE(m_Renderer->EndFrame());
    StartFrame();
    hall->Draw(*m_Renderer);
    auto corners = Corners(perQuad);
    int background = Find(corners, {0, 0});
    int spinner = Find(corners, {668, 468});
    int flag = Find(corners, {568, 468});
    int frame = Find(corners, {388, 268});
    int coin = Find(corners, {168, 268});
    // A quad that was not drawn has index -1 and breaks this chain, since the background must be 0
    // and the spinner, flag and frame must follow with rising indices.
    EXPECT_EQ(background, 0);
    EXPECT_LT(background, spinner);
    EXPECT_LT(spinner, flag) << "a group draws its last child first";
    EXPECT_LT(flag, frame);
    EXPECT_EQ(coin, int(corners.size()) - 1) << "the first record is drawn last, in front";
    EXPECT_EQ(Find(corners, {618, 528}), -1) << "the hidden child of the shelf";
    EXPECT_EQ(Find(corners, {68, 668}), -1) << "an image without colour draws nothing";
    int badge = Find(corners, {768, 168});
    EXPECT_LT(flag, badge);
    EXPECT_LT(badge, frame) << "the clip's layers between the shelf and the frame";
    m_Renderer->EndFrame();
}

TEST_F(SceneDraw, AFadedObjectDrawsWithItsAlphaTimesTheFade) {
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlText(OneScene(
        "<image id=\"coin\" image_id=\"obj_coin\" color=\"#255 255 255 255\" offset=\"32 32\" size=\"64 64\"/>")));
    qe::CQuestWorld world(nullptr);
    world.Build(data.GetLevel(0), nullptr, nullptr);
    qe::CSceneObject* coin = world.GetScene(0)->FindObject("coin");
    StartFrame();
    coin->SetFadeState(0.5f);
    coin->DrawModulated(*m_Renderer);
    auto v = DrawnVertices();
    ASSERT_FALSE(v.empty());
    // The alpha is the top byte of diffuse. An opaque 255 times 0.5 is 127.5, which is cut to 127
    // and not rounded to 128.
    EXPECT_EQ(v[0].diffuse >> 24, 127u);
    EXPECT_EQ(m_Renderer->GetColor(), kw::core::CColor()) << "the colour is restored";
    m_Renderer->EndFrame();
}

}  // namespace
