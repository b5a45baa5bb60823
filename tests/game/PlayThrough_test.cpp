// The demo level played from a new profile to its end by the game program
// itself, on an X server of its own: every step is a click sent to the
// program's window at a point computed from the level's layout table (the
// objects' rectangles of data/art/level1/README.md, checked against the quest
// data by the art tests) or at a fixed point of the game's screens, and most
// steps then wait for what the saved game must hold afterwards. The saved
// game is written when the menu button opens the options (then closed again)
// and by the autosave; it is read back by the game's own loader.
//
// The route is a table: a step names the scene, the object clicked (or the
// item used on it) and what the save holds once it is done, so the route
// grows with the level. With KW_SCREENSHOTS set to a folder, the steps that
// name a picture write it there (tools/screenshots.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "../core/ProcessTestSupport.h"
#include "../graphics/Level1Layout.h"
#include "GameOnX.h"
#include "SavedGameView.h"
#include "game/window/Inventory.h"
#include "game/window/Map.h"
#include "game/window/Tutorial.h"
#include "graphics/ImageDecoders.h"

namespace fs = std::filesystem;
using game::test::SavedGameReader;
using game::test::SavedGameView;

namespace {

// Fixed points of the game's screens (design space).
constexpr int kMenuButton[2] = {60, 750};
constexpr int kOptionsOk[2] = {402, 570};
constexpr int kSkipButton[2] = {958, 115};
constexpr int kJournalButton[2] = {55, 670};
constexpr int kCompass[2] = {515, 80};
constexpr int kHintButton[2] = {970, 707};
// The tutorial question's "yes", on the dialog centred on the screen.
constexpr int kTutorialYes[2] = {402, 446};
// The cut-scene's skip label sits at the top right, its right edge 30 in.
constexpr int kCutsceneSkip[2] = {980, 42};

// What the saved game holds after a step.
struct Check {
    std::string what;
    std::function<bool(const SavedGameView&)> holds;
    explicit operator bool() const { return bool(holds); }
};

Check InScene(std::string scene) {
    return {"the main scene is " + scene, [scene](const SavedGameView& v) { return v.mainScene == scene; }};
}
Check OnComfort() {
    return {"the profile plays on comfort", [](const SavedGameView& v) { return v.difficulty == 0; }};
}
Check Holds(std::string item) {
    return {"the inventory holds " + item, [item](const SavedGameView& v) { return v.Has(item); }};
}
Check Lacks(std::string item) {
    return {"the inventory lacks " + item, [item](const SavedGameView& v) { return v.loaded && !v.Has(item); }};
}
Check Done(std::string guid) {
    return {"block " + guid + " is done", [guid](const SavedGameView& v) { return v.IsDone(guid.c_str()); }};
}
Check Note(std::string id) {
    return {"the journal has " + id, [id](const SavedGameView& v) { return v.HasNote(id); }};
}
Check Hidden(std::string path) {
    return {path + " is hidden", [path](const SavedGameView& v) { return v.IsHidden(path); }};
}
Check TutorialAt(int step) {
    return {"the tutorial is at step " + std::to_string(step),
            [step](const SavedGameView& v) { return v.tutorialStep == step; }};
}
[[maybe_unused]] Check TutorialPast(int step) {
    return {"the tutorial is past step " + std::to_string(step), [step](const SavedGameView& v) {
                return v.tutorialStep > step || v.tutorialStep == -1;
            }};
}
Check All(std::vector<Check> checks) {
    std::string what;
    for (const Check& c : checks) what += (what.empty() ? "" : " and ") + c.what;
    return {what, [checks](const SavedGameView& v) {
                for (const Check& c : checks)
                    if (!c.holds(v)) return false;
                return true;
            }};
}

enum class Act {
    Click,         // the object of the layout table (scene, object)
    Clicks,        // several objects of one scene in turn (scene, objects)
    ClickAt,       // a fixed point (x, y)
    Use,           // the inventory item (item) on the object (scene, object)
    FindAll,       // every "hog" object of the hidden-object scene (scene), then the found panel's button
    Skip,          // the puzzle's skip button (comfort difficulty)
    SkipCutscene,  // the cut-scene's skip label
    Dialog,        // clicks through the replica window's lines (count, at x, y)
    Map,           // the journal's compass, then the map location (scene)
    Restart,       // quits the program and starts it again; the menu's play continues
    Check,         // nothing: only the check
};

struct Step {
    std::string note;
    Act act = Act::Check;
    std::string scene, object, item;
    std::vector<std::string> objects;
    int x = 0, y = 0, count = 0;
    int pauseMs = 1500;  // after a step without a check
    int morePresses = 0;  // Clicks: the last object pressed again, one at a time, until the check holds
    Check check;
    std::string shot;  // a picture of the screen once the step is done
    int tutorialStep = -1;  // the click must lie in this tutorial step's rectangle
    int hoverX = -1, hoverY = -1;  // Click: the pointer rests here first
};

Step Click(std::string scene, std::string object, Check check = {}, std::string shot = "", int tutorial = -1) {
    Step s;
    s.note = "click " + object + " in " + scene;
    s.act = Act::Click;
    s.scene = std::move(scene);
    s.object = std::move(object);
    s.check = std::move(check);
    s.shot = std::move(shot);
    s.tutorialStep = tutorial;
    return s;
}
// Each object clicked in turn, pauseMs apart (a puzzle solved by hand).
Step Clicks(std::string scene, std::vector<std::string> objects, int pauseMs, Check check, std::string shot = "") {
    Step s = Click(std::move(scene), "", std::move(check), std::move(shot));
    s.note = "click " + std::to_string(objects.size()) + " objects in turn in " + s.scene;
    s.act = Act::Clicks;
    s.objects = std::move(objects);
    s.pauseMs = pauseMs;
    return s;
}
Step Use(std::string item, std::string scene, std::string object, Check check, std::string shot = "",
         int tutorial = -1) {
    Step s = Click(std::move(scene), std::move(object), std::move(check), std::move(shot), tutorial);
    s.note = "use " + item + " on " + s.object + " in " + s.scene;
    s.act = Act::Use;
    s.item = std::move(item);
    return s;
}
Step FindAll(std::string scene, Check check, std::string shot = "") {
    Step s;
    s.note = "find the hidden objects of " + scene;
    s.act = Act::FindAll;
    s.scene = std::move(scene);
    s.check = std::move(check);
    s.shot = std::move(shot);
    return s;
}
Step Skip(std::string puzzle, Check check, std::string shot = "") {
    Step s;
    s.note = "skip the puzzle " + puzzle;
    s.act = Act::Skip;
    s.scene = std::move(puzzle);
    s.check = std::move(check);
    s.shot = std::move(shot);
    return s;
}
Step SkipCutscene(Check check, std::string shot = "") {
    Step s;
    s.note = "watch the cut-scene and skip its first video";
    s.act = Act::SkipCutscene;
    s.check = std::move(check);
    s.shot = std::move(shot);
    return s;
}
Step Dialog(int lines, int x, int y, Check check = {}, std::string shot = "") {
    Step s;
    s.note = "click through " + std::to_string(lines) + " lines of dialogue";
    s.act = Act::Dialog;
    s.count = lines;
    s.x = x;
    s.y = y;
    s.check = std::move(check);
    s.shot = std::move(shot);
    return s;
}
Step TravelByMap(std::string location, Check check, std::string shot = "") {
    Step s;
    s.note = "travel to " + location + " by the map";
    s.act = Act::Map;
    s.scene = std::move(location);
    s.check = std::move(check);
    s.shot = std::move(shot);
    return s;
}
Step Restart() {
    Step s;
    s.note = "quit and start again";
    s.act = Act::Restart;
    return s;
}
// A click beside the open close-up closes it.
Step CloseCloseup(std::string closeup, Check check = {}) {
    Step s;
    s.note = "close " + closeup + " with a click beside it";
    s.act = Act::ClickAt;
    s.x = 40;
    s.y = 300;
    s.check = std::move(check);
    return s;
}
Step Expect(std::string note, Check check, std::string shot = "", int pauseMs = 1500) {
    Step s;
    s.note = std::move(note);
    s.check = std::move(check);
    s.shot = std::move(shot);
    s.pauseMs = pauseMs;
    return s;
}

Step ClickAt(std::string note, int x, int y, Check check = {}) {
    Step s;
    s.note = std::move(note);
    s.act = Act::ClickAt;
    s.x = x;
    s.y = y;
    s.check = std::move(check);
    return s;
}
// A click on the object after the pointer rested at (x, y) (a hover the
// tutorial waits for).
Step HoverThenClick(int x, int y, Step s) {
    s.note = "rest the pointer at (" + std::to_string(x) + ", " + std::to_string(y) + "), then " + s.note;
    s.hoverX = x;
    s.hoverY = y;
    return s;
}

// A step without a check followed by a longer wait.
Step Settle(Step s, int ms) {
    s.pauseMs = ms;
    return s;
}

// The demo level from a new game in the bedroom to the credits: the
// tutorial rooms (the tutorial's steps where they ask for a click), the hall
// and its four wings with their two puzzles each, the hatch in the gallery
// and the secret corridor.
std::vector<Step> Route() {
    std::vector<Step> route = {
        // The bedroom: the intro, whose note of the manor asks for the
        // tutorial: "yes". (The intro was skipped as the new game began.)
        // Where a step lets clicks through only inside its rectangle, the
        // menu button's click is refused and the autosave writes the save.
        ClickAt("answer yes to the tutorial question", kTutorialYes[0], kTutorialYes[1]),
        Expect("the intro is over in the bedroom, the tutorial at its first step",
               All({Done("BedIntEv"), InScene("Bedroom"), OnComfort(), Note("note_castle"), TutorialAt(0)})),
        // The tutorial's steps in turn: the roses, the letter read, the
        // inventory's strip, the table, the roses into the vase, the oil
        // they hid (its take closes the close-up), the door.
        Click("Bedroom", "Roses_inv", All({Holds("Roses_inv"), Hidden("Bedroom/Roses_inv"), TutorialAt(1)}), "scene",
              0),
        Click("Bedroom", "Bedroom_Letter_note"),
        CloseCloseup("Bedroom_Letter"),
        HoverThenClick(515, 745, Click("Bedroom", "Bedroom_Table_area", TutorialAt(3), "closeup", 2)),
        Use("Roses_inv", "Bedroom_Closeup_Table", "Table_Vase_area", All({Lacks("Roses_inv"), TutorialAt(4)}),
            "inventory", 3),
        Click("Bedroom_Closeup_Table", "Table_Ether_Oil_inv", All({Holds("Table_Ether_Oil_inv"), TutorialAt(5)}), "", 4),
        Click("Bedroom", "Bedroom_Door_area", All({InScene("Guestroom"), TutorialAt(6)}), "", 5),
        // The guest room: the fireplace's hidden objects (the first click
        // there is step 7), the hint button, the gallery door the first
        // clue opens, Martha and the inspector.
        Click("Guestroom", "area_HOG", InScene("HOG_Fireplace"), "hidden_objects", 6),
        FindAll("HOG_Fireplace", All({InScene("Guestroom"), Done("HogFirDn"), Note("note_hog"), TutorialAt(8)})),
        ClickAt("use the hint button", kHintButton[0], kHintButton[1], TutorialAt(9)),
        Click("Guestroom", "Guestroom_Door_area", InScene("Gallery")),
        Dialog(5, 512, 500, Done("GalMeetEv")),
        // The journal and its map (steps 9 and 10) back to the guest room;
        // the oil frees the music box's key, and its first click ends the
        // tutorial.
        TravelByMap("Guestroom", All({InScene("Guestroom"), TutorialAt(11)})),
        Use("Table_Ether_Oil_inv", "Guestroom", "Guestroom_Musicbox", Lacks("Table_Ether_Oil_inv")),
        Click("Guestroom", "Guestroom_Musicbox"),
        Skip("Guestroom_Closeup_Musicbox", All({Done("MusBoxDn"), Note("note_musicbox"), TutorialAt(-1)}),
             "puzzle_musicbox"),
        Click("Guestroom", "Guestroom_Door_area", InScene("Gallery")),
        Click("Gallery", "Gallery_Hall_area", InScene("Hall")),
        Restart(),
        // The library's book gives the key to the hall clock.
        Click("Hall", "Hall_Liblary_area", InScene("Liblary")),
        // The book's line is said before its studs take clicks.
        Settle(Click("Liblary", "Liblary_Book"), 3000),
        Clicks("Liblary_Closeup_Book", {"button_3_up", "button_4_up", "button_1_up", "button_5_up", "button_2_up"}, 700,
               All({Done("BookDn"), Note("note_book"), Holds("Book_Key_inv")})),
        Click("Liblary", "Liblary_Hall_area", InScene("Hall")),
        Use("Book_Key_inv", "Hall", "Hall_Clock", Lacks("Book_Key_inv")),
        Click("Hall", "Hall_Clock"),
    };
    // Seventeen presses of the right crown set the clock from two o'clock
    // to twenty-five past three.
    // A press while the hands still turn is swallowed: up to four more, one
    // at a time, make up for presses lost so.
    route.push_back(Clicks("Hall_Closeup_Clock", std::vector<std::string>(17, "right"), 1000,
                           All({Done("ClockDn"), Note("note_clock")})));
    route.back().morePresses = 4;
    const std::vector<Step> wings = {
        // The Kunstkamera: the key opens the drawer and the portrait, the pole
        // the curtain before the safe.
        Click("Hall", "Hall_Kunstkamera_area", InScene("Kunstkamera")),
        Click("Kunstkamera", "Kunst_Key_inv", Holds("Kunst_Key_inv")),
        Use("Kunst_Key_inv", "Kunstkamera", "Kunst_Drawer_area", Lacks("Kunst_Key_inv")),
        Click("Kunstkamera", "Kunst_Portrait_area", InScene("Kunstkamera_Portrait")),
        Skip("Kunstkamera_Portrait", All({Done("PortrDn"), InScene("Kunstkamera")}), "puzzle"),
        Click("Kunstkamera", "Kunst_Pole_inv", Holds("Kunst_Pole_inv")),
        Use("Kunst_Pole_inv", "Kunstkamera", "Kunst_Curtain", Lacks("Kunst_Pole_inv")),
        Click("Kunstkamera", "Kunst_Safe_area", InScene("Kunstkamera_Safe")),
        Skip("Kunstkamera_Safe", All({Done("SafeDn"), InScene("Kunstkamera")})),
        Click("Kunstkamera", "Kunst_Hall_area", InScene("Hall")),
        // The cellar: the crowbar takes the planks off the stones, the fuse
        // wakes the switchboard.
        Click("Hall", "Hall_Podvalcheg_area", InScene("Podvalcheg")),
        Click("Podvalcheg", "Podv_Crowbar_inv", Holds("Podv_Crowbar_inv")),
        Click("Podvalcheg", "Podv_Fuse_inv", Holds("Podv_Fuse_inv")),
        Use("Podv_Crowbar_inv", "Podvalcheg", "Podv_Planks", Lacks("Podv_Crowbar_inv")),
        Click("Podvalcheg", "Podv_Stones_area", InScene("Podvalcheg_Stones")),
        Skip("Podvalcheg_Stones", All({Done("StoneDn"), InScene("Podvalcheg")})),
        Use("Podv_Fuse_inv", "Podvalcheg", "Podv_Switchboard_area", Lacks("Podv_Fuse_inv")),
        Click("Podvalcheg", "Podv_Switchboard_area", InScene("Podvalcheg_Switchboard")),
        Skip("Podvalcheg_Switchboard", All({Done("SwitcDn"), InScene("Podvalcheg")})),
        Click("Podvalcheg", "Podv_Stairs_area", InScene("Hall")),
        // The courtyard: the knife cuts the parcel's twine, its key opens the
        // tumba's cover.
        Click("Hall", "Hall_Dvor_area", InScene("Dvor")),
        Click("Dvor", "Dvor_Knife_inv", Holds("Dvor_Knife_inv")),
        Use("Dvor_Knife_inv", "Dvor", "Dvor_Crate", Lacks("Dvor_Knife_inv")),
        Click("Dvor", "Dvor_Crate_Cut", InScene("Dvor_Parcel")),
        Skip("Dvor_Parcel", All({Done("PierDn"), InScene("Dvor")})),
        Click("Dvor", "Dvor_Key_inv", Holds("Dvor_Key_inv")),
        Use("Dvor_Key_inv", "Dvor", "Dvor_Tumba_Cover", Lacks("Dvor_Key_inv")),
        Click("Dvor", "Dvor_Tumba_area", InScene("Dvor_Tumba")),
        Skip("Dvor_Tumba", All({Done("TumbaDn"), InScene("Dvor")})),
        Click("Dvor", "Dvor_Hall_area", InScene("Hall")),
        // All ten clues: the map to the gallery, where the hatch has opened,
        // and down to the secret corridor and aunt Vera.
        TravelByMap("Gallery", All({InScene("Gallery"), Done("GalHatAa")}), "map"),
        Click("Gallery", "Gallery_Hatch", All({InScene("Secretcorridor"), Done("SecOpnEv")})),
        Click("Secretcorridor", "Corridor_Dark_area"),
        Dialog(5, 512, 600),
        Expect("the credits roll", {}, "credits", 6000),
    };
    route.insert(route.end(), wings.begin(), wings.end());
    return route;
}

// The layout table's rectangle of an object in screen space (close-ups are
// centred over the play area above the inventory).
bool ScreenRect(const std::vector<kw::test::Placed>& layout, const std::string& scene, const std::string& object,
                kw::core::CRect& out) {
    const kw::test::Placed* placed = kw::test::FindPlaced(layout, scene, object);
    const kw::test::Placed* back = kw::test::FindPlaced(layout, scene, "background");
    if (!placed) return false;
    int dx = 0, dy = 0;
    if (back && (back->w < 1024 || back->h < 768)) {
        dx = (1024 - back->w) / 2;
        dy = (618 - back->h) / 2 + 50;
    }
    out = {placed->x + dx, placed->y + dy, placed->w, placed->h};
    return true;
}

// The opaque pixel of the object's picture nearest its middle (a click on a
// transparent pixel of a sprite misses it); the middle for a click area.
kw::core::CPoint ClickPoint(const std::vector<kw::test::Placed>& layout, const std::string& scene,
                            const std::string& object) {
    kw::core::CRect r;
    if (!ScreenRect(layout, scene, object, r)) return {-1, -1};
    kw::core::CPoint middle{r.X + r.Width / 2, r.Y + r.Height / 2};
    const kw::test::Placed* placed = kw::test::FindPlaced(layout, scene, object);
    if (placed->picture == "-") return middle;
    kw::misc::imagelib::DecodedImage picture;
    if (!kw::misc::imagelib::DecodeImageFile(("textures/" + placed->picture + ".png").c_str(), &picture) ||
        picture.width <= 0 || picture.height <= 0)
        return middle;
    long best = -1;
    kw::core::CPoint point = middle;
    for (int y = 2; y < picture.height - 2; ++y)
        for (int x = 2; x < picture.width - 2; ++x) {
            // Opaque with its neighbours, so a pixel of rounding does not miss.
            bool solid = true;
            for (int d = -2; d <= 2 && solid; d += 2)
                for (int e = -2; e <= 2 && solid; e += 2)
                    solid = (picture.pixels[size_t(y + d) * size_t(picture.width) + size_t(x + e)] >> 24) > 0xC0;
            if (!solid) continue;
            int sx = r.X + x * r.Width / picture.width, sy = r.Y + y * r.Height / picture.height;
            long d2 = long(sx - middle.X) * (sx - middle.X) + long(sy - middle.Y) * (sy - middle.Y);
            if (best < 0 || d2 < best) {
                best = d2;
                point = {sx, sy};
            }
        }
    return point;
}

// The size of a picture of the pack; false when it is not there.
bool PictureSize(const std::string& picture, int& w, int& h) {
    kw::misc::imagelib::DecodedImage image;
    if (!kw::misc::imagelib::DecodeImageFile(("textures/" + picture + ".png").c_str(), &image)) return false;
    w = image.width;
    h = image.height;
    return w > 0 && h > 0;
}

// The button of the panel that hands out the hidden-object scene's carried
// items once all are found: the panel's picture centred at a third of the
// height, the button (one frame of its four-frame strip) at its top right.
bool CarryAwayButton(kw::core::CPoint& out) {
    int bw = 0, bh = 0, sw = 0, sh = 0;
    if (!PictureSize("screens_hog_backgound", bw, bh) || !PictureSize("screens_hog_button_hog", sw, sh)) return false;
    const int x = (1024 - bw) / 2, y = (768 - bh) / 3, frame = sw / 4;
    out = {x + 280 - frame + frame / 2, y + 27 + sh / 2};
    return true;
}

// The middle of a map location's button (the game's own table).
kw::core::CPoint MapLocation(const std::string& scene) {
    struct NoHost : game::CMapHost {
        void PopMode() override {}
        void OpenScene(const char*) override {}
    } host;
    game::CMap map(host);
    int w = 45, h = 45;
    PictureSize("gui_map_button_green", w, h);
    for (int i = 0; i < game::CMap::kLocationCount; ++i) {
        const game::CMap::Location& location = map.GetLocation(i);
        if (location.scene == scene) return {location.point.X + w / 2, location.point.Y + h / 2};
    }
    return {-1, -1};
}

fs::file_time_type ModifiedAt(const fs::path& path) {
    std::error_code error;
    fs::file_time_type t = fs::last_write_time(path, error);
    return error ? fs::file_time_type::min() : t;
}

fs::path FindByExtension(const fs::path& folder, const char* extension) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == extension) return entry.path();
    return {};
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class PlayThrough : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
        if (!kwtest::HasTool("Xvfb") || !kwtest::HasTool("xdotool") || !kwtest::HasTool("ffmpeg"))
            GTEST_SKIP() << "Xvfb, xdotool or ffmpeg missing (tools/setup.sh installs them)";
        if (!SavedGameReader::Open()) GTEST_SKIP() << "game.pack not built";
        m_Folder = kwtest::MakeProcessFolder("play_through");
        ASSERT_FALSE(m_Folder.empty());
        m_Saves = fs::path(m_Folder) / "data/Orvane/TavoDemo/saves";
        m_Log = m_Folder + "/data/Orvane/TavoDemo/log.kwlog";
        m_Layout = kw::test::ReadLevel1Layout();
        if (const char* shots = std::getenv("KW_SCREENSHOTS")) m_Shots = shots;
        ASSERT_TRUE(m_X.Start(m_Folder + "/xvfb.txt")) << kwtest::ReadText(m_Folder + "/xvfb.txt");
    }
    void TearDown() override {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    void StartGame() {
        m_Pid = fork();
        if (m_Pid == 0) {
            setenv("DISPLAY", m_X.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("XDG_DATA_HOME", (m_Folder + "/data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (m_Folder + "/run").c_str(), 1);
            // The X libraries' own allocations are not this program's to check.
            setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
            if (!freopen((m_Folder + "/stderr.txt").c_str(), "a", stderr)) _exit(92);
            std::string path = kwtest::GameProgram();
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        }
        ASSERT_GT(m_Pid, 0);
        ASSERT_TRUE(m_Window.Attach(m_X.display, m_Pid)) << "no window of the program on " << m_X.display << "\n"
                                                         << kwtest::ReadText(m_Log);
        // The start-up is on disk before the first frame (the log's last
        // start-up lines say it is done).
        ASSERT_TRUE(kwtest::WaitForText(m_Log, "Clips loaded", m_Pid, 60000)) << kwtest::ReadText(m_Log);
        Pause(1000);
    }

    // The program's quit path (the window's close request); it writes the
    // saved game and the profiles and ends with 0.
    void QuitGame() {
        ASSERT_EQ(kill(m_Pid, SIGTERM), 0);
        EXPECT_EQ(kwtest::WaitExit(m_Pid, 60000), 0) << kwtest::ReadText(m_Folder + "/stderr.txt");
        m_Pid = -1;
        // The log of the run, complete at the exit: no errors, every saved
        // game kept as the next backup, no saved game refused.
        std::string log = kwtest::ReadText(m_Log);
        EXPECT_NE(log.find("shutdown complete"), std::string::npos) << log;
        std::string bad;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            for (const char* what : {"][3]: ", "kept out of the backup", "refused"})
                if (line.find(what) != std::string::npos) bad += line + "\n";
        EXPECT_EQ(bad, "") << "the log has errors";
    }

    // Past the logo splash: one logo a press (a spare press lands beside the
    // new-profile window or the menu).
    void PassSplash() {
        for (int i = 0; i < 8; ++i) {
            m_Window.Click(20, 20);
            Pause(450);
        }
    }

    void Shot(const std::string& name, int settleMs = 700) {
        if (m_Shots.empty() || name.empty()) return;
        std::error_code error;
        fs::create_directories(m_Shots, error);
        Pause(settleMs);  // the say bubble and the fades settle
        EXPECT_TRUE(m_Window.Grab((fs::path(m_Shots) / (name + ".jpg")).string())) << name;
    }

    // The saved game as it stands: the menu button opens the options, which
    // writes it (the profiles are saved first, which tells that the click
    // was taken); their OK closes them again. Where the tutorial keeps the
    // click from the button, the autosave writes it within 15 s.
    SavedGameView Flush() {
        fs::path profile = FindByExtension(m_Saves, ".prf");
        fs::path save = profile;
        save.replace_extension(".save");
        fs::file_time_type profileTime = ModifiedAt(profile), saveTime = ModifiedAt(save);
        m_Window.Click(kMenuButton[0], kMenuButton[1]);
        bool options = false;
        for (int waited = 0; waited < 3000 && !options; waited += 50) {
            options = ModifiedAt(profile) != profileTime;
            if (!options) Pause(50);
        }
        if (options) {
            Pause(150);
            SavedGameView view = SavedGameReader::Read(m_Saves);
            m_Window.Click(kOptionsOk[0], kOptionsOk[1]);
            Pause(300);
            return view;
        }
        for (int waited = 0; waited < 17000 && ModifiedAt(save) == saveTime; waited += 100) Pause(100);
        Pause(100);
        return SavedGameReader::Read(m_Saves);
    }

    // Reads the saved game until the check holds; false after the limit.
    // A click while the script is busy (a line still being said) is not
    // taken: a retry, when given, repeats the step's click.
    bool WaitFor(const Check& check, SavedGameView& last, int limitMs = 40000,
                 const std::function<void()>& retry = nullptr) {
        auto start = std::chrono::steady_clock::now();
        for (int round = 1;; ++round) {
            last = Flush();
            if (check.holds(last)) return true;
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
            Pause(500);
            if (retry && round % 3 == 0) retry();
        }
    }

    // Takes the inventory's item into the hand: the bar slides up under the
    // pointer, pages to the item's cell, which is then clicked.
    bool TakeFromInventory(const std::string& item, const std::string& shot) {
        SavedGameView view = SavedGameReader::Read(m_Saves);
        int index = view.ItemIndex(item);
        if (index < 0) return false;
        constexpr int kVisible = game::CInventory::kVisibleCells;
        m_Window.Move(512, 750);
        Pause(600);
        int first = std::max(0, index - (kVisible - 1));
        for (int i = 0; i < first; ++i) {
            m_Window.Click(821, 700);  // the right arrow
            Pause(300);
        }
        m_Window.Move(297 + game::CInventory::kCellPitch * (index - first), 722);
        Shot(shot);
        m_Window.Click(297 + game::CInventory::kCellPitch * (index - first), 722);
        Pause(300);
        return true;
    }

    void ClickObject(const Step& step) {
        kw::core::CPoint p = ClickPoint(m_Layout, step.scene, step.object);
        ASSERT_GE(p.X, 0) << "no row for " << step.scene << " / " << step.object << " in the layout table";
        if (step.tutorialStep >= 0) {
            game::CTutorial tutorial;
            EXPECT_TRUE(tutorial.GetStepRecord(step.tutorialStep).target.Contains(p.X, p.Y))
                << step.object << " at (" << p.X << ", " << p.Y << ") lies outside tutorial step "
                << step.tutorialStep << "'s rectangle";
        }
        if (step.hoverX >= 0) {
            m_Window.Move(step.hoverX - 40, step.hoverY);
            Pause(100);
            m_Window.Move(step.hoverX, step.hoverY);
            Pause(400);
        }
        m_Window.Move(p.X, p.Y);
        Pause(150);
        m_Window.Click(p.X, p.Y);
    }

    void Perform(const Step& step) {
        switch (step.act) {
        case Act::Click: ClickObject(step); break;
        case Act::Clicks:
            for (const std::string& object : step.objects) {
                Step one = Click(step.scene, object);
                ClickObject(one);
                Pause(step.pauseMs);
            }
            break;
        case Act::ClickAt: m_Window.Click(step.x, step.y); break;
        case Act::Use:
            ASSERT_TRUE(TakeFromInventory(step.item, step.shot)) << step.item << " is not in the inventory";
            ClickObject(step);
            break;
        case Act::FindAll:
            Pause(1000);
            for (const kw::test::Placed& p : m_Layout)
                if (p.scene == step.scene && p.object.rfind("hog", 0) == 0) {
                    Step find = Click(step.scene, p.object);
                    ClickObject(find);
                    Pause(900);  // the find flies to the panel
                }
            if (kw::core::CPoint button; CarryAwayButton(button)) {
                Pause(1000);
                m_Window.Move(button.X, button.Y);
                Pause(300);
                m_Window.Click(button.X, button.Y);
            }
            break;
        case Act::Skip:
            Pause(800);
            Shot(step.shot);
            m_Window.Move(kSkipButton[0], kSkipButton[1]);
            Pause(200);
            m_Window.Click(kSkipButton[0], kSkipButton[1]);
            break;
        case Act::SkipCutscene:
            Shot(step.shot, 0);
            m_Window.Move(kCutsceneSkip[0], kCutsceneSkip[1]);
            Pause(200);
            m_Window.Click(kCutsceneSkip[0], kCutsceneSkip[1]);
            break;
        case Act::Dialog:
            for (int i = 0; i < step.count; ++i) {
                Pause(1300);
                if (i == 0) Shot(step.shot);
                m_Window.Click(step.x, step.y);
            }
            break;
        case Act::Map:
            m_Window.Click(kJournalButton[0], kJournalButton[1]);
            Pause(1200);
            m_Window.Move(kCompass[0], kCompass[1]);
            Pause(300);
            m_Window.Click(kCompass[0], kCompass[1]);
            Pause(1200);
            Shot(step.shot);
            if (kw::core::CPoint p = MapLocation(step.scene); p.X >= 0) {
                m_Window.Move(p.X, p.Y);
                Pause(300);
                m_Window.Click(p.X, p.Y);
            } else {
                ADD_FAILURE() << step.scene << " is no map location";
            }
            break;
        case Act::Restart: Restart(); break;
        case Act::Check: break;
        }
    }

    // Quits and starts the program again: the menu's play continues the
    // game where it was.
    void Restart() {
        SavedGameView before = Flush();
        ASSERT_TRUE(before.loaded) << "the game was saved before the quit";
        QuitGame();
        ASSERT_FALSE(HasFatalFailure());
        SavedGameView quit = SavedGameReader::Read(m_Saves);
        EXPECT_EQ(quit.mainScene, before.mainScene) << "the quit wrote the game as it stood";
        StartGame();
        ASSERT_FALSE(HasFatalFailure());
        PassSplash();
        m_Window.Click(512, 338);  // play
        SavedGameView after;
        ASSERT_TRUE(WaitFor(InScene(before.mainScene), after)) << after.Describe();
        EXPECT_EQ(after.inventory, before.inventory);
        EXPECT_EQ(after.notes, before.notes);
        EXPECT_EQ(after.doneBlocks, before.doneBlocks);
    }

    void Play(const std::vector<Step>& route) {
        for (const Step& step : route) {
            SCOPED_TRACE(step.note);
            Perform(step);
            if (HasFatalFailure()) return;
            if (step.check) {
                SavedGameView last;
                for (int more = 0; more < step.morePresses; ++more) {
                    SavedGameView now = Flush();
                    if (step.check.holds(now)) break;
                    Step press = Click(step.scene, step.objects.back());
                    ClickObject(press);
                    Pause(3000);
                }
                std::function<void()> retry;
                if (step.act == Act::Click || (step.act == Act::Use && !step.item.empty()))
                    retry = [&] {
                        if (step.act == Act::Use && !last.Has(step.item)) return;
                        Perform(step);
                    };
                if (!WaitFor(step.check, last, 40000, retry)) {
                    // What the screen showed, for the report.
                    std::string picture = m_Folder + "/failed_step.png";
                    m_Window.Grab(picture);
                    FAIL() << step.note << ": expected " << step.check.what << "; the save holds " << last.Describe()
                           << "; the screen: " << picture;
                }
            } else {
                Pause(step.pauseMs);
            }
            if (step.act == Act::Click || step.act == Act::Clicks || step.act == Act::Check) Shot(step.shot);
        }
    }

    std::string m_Folder, m_Log, m_Shots;
    fs::path m_Saves;
    std::vector<kw::test::Placed> m_Layout;
    kwtest::XServer m_X;
    kwtest::XGameWindow m_Window;
    pid_t m_Pid = -1;
};

TEST_F(PlayThrough, ANewPlayerPlaysTheDemoLevelOnComfortFromTheMenuToTheEnd) {
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    PassSplash();
    // The first run asks for a name: "Player" is selected in the edit box.
    m_Window.Type("Tester");
    m_Window.Click(512, 466);  // ok
    Pause(1000);
    Shot("main_menu");
    m_Window.Click(512, 338);  // play
    Pause(1000);
    m_Window.Click(402, 486);  // ok: comfort is the default difficulty
    // The new game opens with the intro, which keeps the script busy (no
    // saved game is written before it ends): its first video is watched a
    // moment and skipped.
    Pause(1200);
    Perform(SkipCutscene({}, "cutscene"));
    // The new game writes the profile and its first saved game.
    fs::path profile, save;
    for (int waited = 0; waited < 30000 && !fs::exists(save); waited += 100) {
        profile = FindByExtension(m_Saves, ".prf");
        save = profile.empty() ? fs::path() : fs::path(profile).replace_extension(".save");
        if (!fs::exists(save)) Pause(100);
    }
    ASSERT_TRUE(fs::exists(save)) << "the new game wrote no saved game\n" << kwtest::ReadText(m_Log);
    EXPECT_NE(kwtest::ReadText(profile.string()).find("name=\"Tester\""), std::string::npos)
        << kwtest::ReadText(profile.string());
    std::vector<Step> route = Route();
    Play(route);
    ASSERT_FALSE(HasFatalFailure());

    // Quit during the credits: the profile keeps the level complete, the
    // saved game the ten clues.
    QuitGame();
    SavedGameView end = SavedGameReader::Read(m_Saves);
    EXPECT_TRUE(end.endGame) << end.Describe();
    for (const char* clue : {"HogFirDn", "MusBoxDn", "ClockDn", "BookDn", "PortrDn", "SafeDn", "StoneDn", "SwitcDn",
                             "PierDn", "TumbaDn"})
        EXPECT_TRUE(end.IsDone(clue)) << clue;
    EXPECT_EQ(kwtest::ReadText(m_Folder + "/stderr.txt"), "") << "the program is quiet on stderr";
}

}  // namespace
