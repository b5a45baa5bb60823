// The level world: object paths, scenes by name and guid, the main scene
// and its placeholders, typed lookups, the declared save size, the level
// state round trip and the states it refuses, and the empty quest script of
// a level without script.

#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SavableState.h"
#include "QuestTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

using namespace qe::test;

namespace {

// The id becomes the part after the scene name in an object path, and the guid is read back
// through ParseGuid. Both go into the XML unescaped, so callers pass plain text.
std::string Area(const char* id, const char* guid) {
    return std::string("<area id=\"") + id + "\" guid=\"" + guid + "\"/>";
}

// Builds level "L", the id that World asks for. The hall has flags 1, which makes it the main
// scene, while the kitchen defaults to 0 and stays an ordinary one. The scene guids K and H tie
// each scene_content block to its scene, so a guid changed in one place must change in the other.
std::string TwoScenes(const std::string& kitchen, const std::string& hall, const char* hallFlags = "0") {
    return "<q><Structure><level id=\"L\">"
           "<scene id=\"kitchen\" guid=\"K\" flags=\"" + std::string(hallFlags) + "\"/>"
           "<scene id=\"hall\" guid=\"H\" flags=\"1\"/></level></Structure>"
           "<scene_content guid=\"K\"><objects>" + kitchen + "</objects></scene_content>"
           "<scene_content guid=\"H\"><objects>" + hall + "</objects></scene_content></q>";
}

// Keeps the compiled data beside the world made from it. Members are destroyed in reverse order,
// so the world goes before its data; keep data declared first.
struct World {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    // The listener is passed as a plain pointer that the caller owns, so it must be declared
    // before the World. The checks are EXPECT because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    explicit World(const std::string& xml, qe::CSavableState* listener = nullptr) {
        EXPECT_TRUE(data.CompileXmlText(xml));
        world.reset(data.CreateQuestWorld("L", nullptr, listener));
        EXPECT_NE(world, nullptr);
    }
};

// Both scenes have a "door" with a different guid, so a lookup that ignored the scene part would
// return the wrong one. The path splits at its first slash: "kitchen/b/c" means object "b/c" in
// the kitchen.
TEST(QuestWorld, ObjectPathsAreSceneSlashObject) {
    World w(TwoScenes(Area("door", "D") + Area("", "E") + Area("b/c", "F"), Area("door", "G")));
    qe::CQuestWorld& world = *w.world;
    ASSERT_NE(world.FindObject("kitchen/door"), nullptr);
    EXPECT_EQ(world.FindObject("kitchen/door")->GetGuid(), qe::ParseGuid("D"));
    EXPECT_EQ(world.FindObject("hall/door")->GetGuid(), qe::ParseGuid("G"));
    // A scene name without a slash names no object, while "kitchen/" does find the object whose id
    // is empty.
    EXPECT_EQ(world.FindObject("kitchen"), nullptr);
    EXPECT_EQ(world.FindObject("kitchen/")->GetGuid(), qe::ParseGuid("E"));
    EXPECT_EQ(world.FindObject("kitchen/b/c")->GetGuid(), qe::ParseGuid("F"));
    EXPECT_EQ(world.FindObject("cellar/door"), nullptr);
    EXPECT_EQ(world.FindObject("kitchen/window"), nullptr);
    EXPECT_EQ(world.FindSceneByGuid(qe::ParseGuid("H")), world.FindScene("hall"));
    EXPECT_EQ(world.FindSceneByGuid(12345), nullptr);
    EXPECT_EQ(world.GetName(), "L");
}

TEST(QuestWorld, TheMainSceneOwnsThePlaceholdersOfTypedLookups) {
    // The log has to be open before the failing lookup below, since Has reads the message back
    // from that file.
    LogCapture log("quest_typed_lookup");
    World w(TwoScenes(Area("door", "D"), ""));
    qe::CQuestWorld& world = *w.world;
    ASSERT_EQ(world.GetMainScene(), world.FindScene("hall"));
    qe::CScene* kitchen = world.FindScene("kitchen");
    EXPECT_EQ(kitchen->GetArea("door"), kitchen->FindObject("door"));
    // The door exists but is an area, so the image lookup reports a mismatch and returns the
    // shared placeholder instead of null.
    qe::CImageObject* image = kitchen->GetImage("door");
    EXPECT_EQ(image, world.GetPlaceholderImage());
    ASSERT_NE(image, nullptr);
    // The placeholder belongs to the main scene (the hall), not to the kitchen that was asked, and
    // its guid 0 sets it apart from the door.
    EXPECT_EQ(image->GetScene(), world.GetMainScene());
    EXPECT_EQ(image->GetGuid(), 0u);
    EXPECT_TRUE(log.Has("Id: 'door'  Type: 'Image'  Scene: 'kitchen'."));
    // The Try variant returns a found flag with the pointer. A miss still carries the placeholder,
    // so callers must test the flag, not the pointer.
    EXPECT_EQ(kitchen->TryGetArea("door"), std::make_pair(true, static_cast<qe::CAreaObject*>(kitchen->FindObject("door"))));
    EXPECT_EQ(kitchen->TryGetArea("none"), std::make_pair(false, world.GetPlaceholderArea()));

    // The only scene has no main flag, so there is nothing to own placeholders, and a failed typed
    // lookup returns null here.
    World noMain("<q><Structure><level id=\"L\"><scene id=\"s\" guid=\"S\"/></level></Structure></q>");
    EXPECT_EQ(noMain.world->GetMainScene(), nullptr);
    EXPECT_EQ(noMain.world->GetPlaceholderClip(), nullptr);
    EXPECT_EQ(noMain.world->GetScene(0)->GetVideo("x"), nullptr);
}

// Changes only the declared size. Ten differs from the empty script's 4 bytes, so the total shows
// which script was counted.
struct SizedScript : qe::CEmptyQuestScript {
    int GetSaveSize() const override { return 10; }
};

TEST(QuestWorld, DeclaredSaveSizeCountsScenesObjectsAndTheScript) {
    // The factory is shared by the tests in this program. It must be set before the world is
    // created and cleared afterwards, or later tests would get SizedScript instead of the empty
    // script.
    qe::SetQuestScriptFactory([](qe::CQuestWorld&, void*) -> std::unique_ptr<qe::IQuestScript> {
        return std::make_unique<SizedScript>();
    });
    World w(TwoScenes("<image id=\"a\" image_id=\"x\"/>", "<image id=\"b\" image_id=\"x\"/>"));
    qe::SetQuestScriptFactory(nullptr);
    // 4 bytes for the level, then 8 + 8 for each scene and 24 for its one image, then 10 for the
    // script: 4 + 2 * 40 + 10 = 94.
    EXPECT_EQ(w.world->GetSaveSize(), 94);
}

TEST(QuestWorld, ALevelWithoutScriptHasTheEmptyQuestScript) {
    World w(TwoScenes(Area("door", "D"), ""));
    qe::CQuestWorld& world = *w.world;
    EXPECT_FALSE(world.IsScriptBusy());
    world.UpdateScript();
    world.RefreshScript();
    // The kitchen has one object and the hall none, so the sum is 4 + 40 + 16 + 4 = 64; the last 4
    // belong to the empty script.
    EXPECT_EQ(world.GetSaveSize(), 4 + (8 + 8 + 24) + (8 + 8) + 4);
    qe::CSaveWriter writer;
    // The writer does not grow its block, so it must be sized before SaveState. Equal lengths
    // below then prove that the declared size is exactly what gets written.
    writer.GetBlock().Resize(world.GetSaveSize());
    world.SaveState(writer);
    ASSERT_TRUE(writer.Ok());
    EXPECT_EQ(writer.GetLength(), world.GetSaveSize());
    EXPECT_TRUE(world.LoadState(writer.GetBuffer(), writer.GetLength()));
    std::vector<uint8_t> bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    bytes.back() = 1;  // a scene-script count the empty script does not have
    EXPECT_FALSE(world.LoadState(bytes.data(), int32_t(bytes.size())));
}

// Stands in for the owner of the saved game: the world calls SaveState on it when the script
// reports idle.
struct CountingListener : qe::CSavableState {
    int saves = 0;
    void SaveState() override { ++saves; }
};

TEST(QuestWorld, IdleNotificationsReachTheListener) {
    CountingListener listener;
    // The listener is declared first, so it outlives the world that points to it. Two
    // notifications must give two calls; they are not merged into one.
    World w(TwoScenes("", ""), &listener);
    w.world->NotifyScriptIdle();
    w.world->NotifyScriptIdle();
    EXPECT_EQ(listener.saves, 2);
    w.world->SetPaused(true);
    EXPECT_TRUE(w.world->IsPaused());
    w.world->SetPaused(false);
    EXPECT_FALSE(w.world->IsPaused());
}

TEST(QuestWorld, LevelStateRoundTripsFlagsVisitsAndDepths) {
    std::string xml = TwoScenes(Area("door", "D") + "<group id=\"g\" guid=\"G\">" + Area("x", "X") + "</group>", Area("w", "W"));
    // Two worlds from the same text have matching guids and object counts, so b accepts a's state,
    // and the values found in b can only have come from the stream.
    World a(xml), b(xml);
    // 0x8002 sets the top bit of 16. Kept as a signed 16-bit number it would come back as -32766
    // and fail the comparison.
    a.world->FindObject("kitchen/door")->SetFlags(0x8002);
    // The child sits inside a group, so this shows that the state reaches nested objects too. The
    // cast relies on "g" being declared as a group.
    static_cast<qe::CGroupObject*>(a.world->FindObject("kitchen/g"))->GetChildren()[0]->SetFlags(7);
    // Showing the hall counts one visit; the kitchen is never shown and must stay at 0.
    a.world->FindScene("hall")->Show();
    qe::CSaveWriter writer;
    writer.GetBlock().Resize(a.world->GetSaveSize());
    a.world->SaveState(writer);
    ASSERT_TRUE(b.world->LoadState(writer.GetBuffer(), writer.GetLength()));
    EXPECT_EQ(b.world->FindObject("kitchen/door")->GetFlags(), 0x8002);
    EXPECT_EQ(static_cast<qe::CGroupObject*>(b.world->FindObject("kitchen/g"))->GetChildren()[0]->GetFlags(), 7);
    EXPECT_EQ(b.world->FindScene("hall")->GetVisits(), 1);
    EXPECT_EQ(b.world->FindScene("kitchen")->GetVisits(), 0);
}

// One saved state is offered to worlds that differ in object count, scene guid or scene count. A
// state is tied to the level's structure, so editing level data makes older states unloadable.
TEST(QuestWorld, AStateOfOtherLevelDataIsRefused) {
    World before(TwoScenes(Area("door", "D"), Area("w", "W")));
    World after(TwoScenes(Area("door", "D") + Area("new", "N"), Area("w", "W")));
    World renamed("<q><Structure><level id=\"L\"><scene id=\"kitchen\" guid=\"K2\"/><scene id=\"hall\" guid=\"H\" flags=\"1\"/>"
                  "</level></Structure></q>");
    World oneScene("<q><Structure><level id=\"L\"><scene id=\"kitchen\" guid=\"K\"/></level></Structure></q>");
    qe::CSaveWriter writer;
    writer.GetBlock().Resize(before.world->GetSaveSize());
    before.world->SaveState(writer);
    EXPECT_FALSE(after.world->LoadState(writer.GetBuffer(), writer.GetLength())) << "an object was added";
    EXPECT_FALSE(renamed.world->LoadState(writer.GetBuffer(), writer.GetLength())) << "another scene guid";
    EXPECT_FALSE(oneScene.world->LoadState(writer.GetBuffer(), writer.GetLength())) << "another scene count";
    EXPECT_FALSE(before.world->LoadState(writer.GetBuffer(), writer.GetLength() - 1)) << "cut short";
    EXPECT_FALSE(before.world->LoadState(nullptr, 0));
    // The full state still loads into the world that has just refused a shortened and an empty
    // one, so the earlier failures came from the input and not from a bad save.
    EXPECT_TRUE(before.world->LoadState(writer.GetBuffer(), writer.GetLength()));
}

// The rooms first (the bedroom is where a new game starts), then the
// workshop of every object kind.
TEST(QuestWorld, TheDemoLevelHasItsRoomsCloseUpsAndWorkshop) {
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld("Level1", nullptr, nullptr));
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->GetSceneCount(), 28);
    // Several scenes carry kMain, as the loop below checks, yet GetMainScene must give the
    // bedroom.
    EXPECT_EQ(world->GetMainScene(), world->FindScene("Bedroom"));
    for (const char* room : {"Bedroom", "Guestroom", "Gallery", "HOG_Fireplace", "Bad_End", "Workshop1", "PhotoStudy"}) {
        ASSERT_NE(world->FindScene(room), nullptr) << room;
        EXPECT_TRUE(world->FindScene(room)->HasFlag(qe::CScene::kMain)) << room;
        EXPECT_EQ(world->FindScene(room)->GetSize(), kw::core::CPoint(1024, 768)) << room;
    }
    const struct {
        const char* name;
        kw::core::CPoint size;
    } closeUps[] = {{"Bedroom_Closeup_Table", {480, 400}}, {"Bedroom_Letter", {440, 340}}, {"Guestroom_Closeup_Musicbox", {480, 400}}};
    for (const auto& c : closeUps) {
        // ASSERT ends the test before the lines below would use a null scene.
        ASSERT_NE(world->FindScene(c.name), nullptr) << c.name;
        EXPECT_TRUE(world->FindScene(c.name)->HasFlag(qe::CScene::kCloseUp)) << c.name;
        EXPECT_EQ(world->FindScene(c.name)->GetSize(), c.size) << c.name;
    }
    // An image sits at its picture's centre; the bedroom door is a click area.
    EXPECT_EQ(world->FindObject("Bedroom/Bedroom_Letter_note")->GetPos(), kw::core::CVector2(624, 456));
    EXPECT_EQ(world->FindObject("Bedroom/Bedroom_Door_area")->GetType(), qe::kind::kArea);
    EXPECT_EQ(world->FindObject("Bedroom/Roses_inv")->GetType(), qe::kind::kGroup);
    int hidden = 0;
    for (int i = 0; i < world->FindScene("HOG_Fireplace")->GetObjectCount(); ++i) {
        std::string_view name = world->FindScene("HOG_Fireplace")->GetObject(i)->GetName().c_str();
        // Adds 1 for each name that starts with "hog1_". A name shorter than five characters is
        // compared whole, so it is simply not counted.
        hidden += name.substr(0, 5) == "hog1_";
    }
    EXPECT_EQ(hidden, 12);
    EXPECT_TRUE(world->FindScene("hall")->HasFlag(qe::CScene::kMain));
    EXPECT_TRUE(world->FindScene("garden")->HasFlag(qe::CScene::kMain));
    EXPECT_TRUE(world->FindScene("desk")->HasFlag(qe::CScene::kCloseUp));
    EXPECT_EQ(world->FindScene("desk")->GetSize(), kw::core::CPoint(512, 512));
    EXPECT_EQ(world->FindScene("garden")->GetWorkArea(), kw::core::CRect(171, 0, 1024, 768));
    const int kinds[] = {qe::kind::kImage, qe::kind::kClip, qe::kind::kVideo, qe::kind::kArea, qe::kind::kGroup};
    // Each kind must occur at least once among the objects of the level's scenes, so removing the
    // last object of a kind from the demo data fails here.
    for (int k : kinds) {
        bool found = false;
        for (int s = 0; s < world->GetSceneCount(); ++s)
            for (int i = 0; i < world->GetScene(s)->GetObjectCount(); ++i) found |= world->GetScene(s)->GetObject(i)->GetType() == k;
        EXPECT_TRUE(found) << "kind " << k;
    }
    EXPECT_STREQ(world->FindObject("hall/gem")->GetHint(), "gem");
    EXPECT_STREQ(world->FindObject("hall/coin")->GetHint(), "coin");
    // An object without a hint gives null, not an empty string, so callers must check before using
    // the text.
    EXPECT_EQ(world->FindObject("hall/frame")->GetHint(), nullptr);
    EXPECT_EQ(world->FindObject("hall/background")->GetDepth(), -9.0f);
    // An unknown level name yields null from the same data that produced Level1.
    EXPECT_EQ(data.CreateQuestWorld("Demo", nullptr, nullptr), nullptr);
}

}  // namespace
