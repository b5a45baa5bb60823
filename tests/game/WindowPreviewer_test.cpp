/*
 * Checks the window previewer from its command line to a reload of its window. The table cases
 * parse a line into a widget id and a template name, and expect both to be empty when the line
 * does not fit. The reload test writes small layout files into a scratch folder, sets the layout
 * document and the command line, and only then creates the previewer, which needs both. It then
 * changes the layout on disk, presses F5 and looks at the child window and the groups in the
 * document.
 */
#include "game/menus/WindowPreviewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/Settings.h"
#include "game/menus/CommandLine.h"
#include "game/menus/GuiLayouts.h"
#include "gui/WidgetFactory.h"

namespace fs = std::filesystem;

namespace {

struct ArgsCase {
    const char* what;
    std::string line;
    std::string id, templateName;
};

// Makes a failing case print its short title instead of the raw bytes of the struct.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.what; }

class PreviewerArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(PreviewerArgsTest, ScanNeedsBothSwitchesInOrderAfterTheProgram) {
    game::PreviewerArgs args = game::ParsePreviewerArgs(GetParam().line);
    EXPECT_EQ(GetParam().id, args.first);
    EXPECT_EQ(GetParam().templateName, args.second);
}

// The program must be a single word, so in "./my game" the second word stands where the first
// switch is expected. An id may have up to 255 characters; one of 256 is refused, not cut.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewerArgsTest,
    ::testing::Values(
        ArgsCase{"in order", "./game -widget_id options_window -widget_template x", "options_window", "x"},
        ArgsCase{"extra blanks", "./game   -widget_id\tw  -widget_template t trailing", "w", "t"},
        ArgsCase{"swapped", "./game -widget_template x -widget_id options_window", "", ""},
        ArgsCase{"one switch", "./game -widget_id options_window", "", ""},
        ArgsCase{"no template word", "./game -widget_id options_window -widget_template", "", ""},
        ArgsCase{"path with a blank", "./my game -widget_id w -widget_template t", "", ""},
        ArgsCase{"id of 255", "./game -widget_id " + std::string(255, 'i') + " -widget_template t",
                 std::string(255, 'i'), "t"},
        ArgsCase{"id of 256", "./game -widget_id " + std::string(256, 'i') + " -widget_template t", "", ""},
        ArgsCase{"empty", "", "", ""}));

TEST(WindowPreviewer, F5ReplacesThePreviewedWindowWithoutPilingUpLayoutGroups) {
    kw::gui::RegisterStandardWidgets();
    const char* tmp = std::getenv("KW_TEST_TMP");
    // The process id keeps test runs at the same time out of each other's folders.
    fs::path folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("previewer_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "properties");
    fs::path old = fs::current_path();
    fs::current_path(folder);
    std::ofstream("properties/guitemplates.xml") << "<GUITemplates/>";
    std::ofstream("properties/gui.xml") << "<GUI><window id='w'><spacer id='first'/></window></GUI>";
    kw::core::CSettings document;
    game::SetLayoutDocument(&document);
    game::SetCommandLine("./game -widget_id w -widget_template t");
    ASSERT_TRUE(game::IsPreviewerMode());

    boost::intrusive_ptr<game::CWindowPreviewer> previewer(new game::CWindowPreviewer());
    kw::gui::CBaseWindow* shown = previewer->GetChildWindowHandle().get();
    ASSERT_NE(nullptr, shown);
    // The temporary stream is closed at the end of this statement, so the new layout is complete
    // on disk before F5 reads it.
    std::ofstream("properties/gui.xml") << "<GUI><window id='w' width='300' height='200'/></GUI>";
    EXPECT_FALSE(previewer->OnKeyDown(game::CWindowPreviewer::kKeyF5, 0, 0, false));
    kw::gui::CBaseWindow* reloaded = previewer->GetChildWindowHandle().get();
    ASSERT_NE(nullptr, reloaded);
    EXPECT_NE(shown, reloaded);
    // At most one copy of each layout group after every reload.
    EXPECT_FALSE(previewer->OnKeyDown(game::CWindowPreviewer::kKeyF5, 0, 0, false));
    int groups = 0;
    for (const auto& child : document.GetChildren())
        if (std::string(child->GetName().c_str()) == "GUI") ++groups;
    EXPECT_LE(groups, 1);
    // The document is a local variable, so the layouts must let go of it before the test returns.
    game::SetLayoutDocument(nullptr);
    fs::current_path(old);
}

}  // namespace
