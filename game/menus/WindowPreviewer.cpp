/*
 * Reads a widget id and a template name from the command line and shows the window with that id,
 * rebuilding it on F5. The arguments are parsed once and kept; both must be present for the
 * preview mode to count as on, but only the id selects the layout. Each reload replaces the layout
 * document's GUI groups from disk before the window is built.
 */
#include "game/menus/WindowPreviewer.h"

#include "game/menus/CommandLine.h"
#include "game/menus/GuiLayouts.h"

namespace game {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The scanner of the format: blanks in the format match any run of blanks,
// "%s" one word of at most width characters (a longer word fails the
// conversion), other characters themselves.
class Scan {
public:
    // Keeps a reference, so the text must outlive the scanner.
    explicit Scan(const std::string& text) : m_Text(text) {}
    void Blanks() {
        while (m_At < m_Text.size() && IsBlank(m_Text[m_At])) ++m_At;
    }
    // On a mismatch the position stays where the texts parted; there is no rewind, so the caller
    // has to give up.
    bool Literal(const char* word) {
        for (; *word; ++word, ++m_At)
            if (m_At >= m_Text.size() || m_Text[m_At] != *word) return false;
        return true;
    }
    // The whole word is consumed before its length is checked: with width 255, a word of 255
    // characters passes and one of 256 fails instead of being cut.
    bool Word(size_t width, std::string& out) {
        Blanks();
        size_t start = m_At;
        while (m_At < m_Text.size() && !IsBlank(m_Text[m_At])) ++m_At;
        size_t length = m_At - start;
        if (length == 0 || length > width) return false;
        out.assign(m_Text, start, length);
        return true;
    }

private:
    const std::string& m_Text;
    size_t m_At = 0;
};

}  // namespace

// "game -widget_id main -widget_template base" gives {"main", "base"}. Blanks may also be absent
// after a switch, so "-widget_idmain" reads the same id, and text after the third field is
// ignored.
PreviewerArgs ParsePreviewerArgs(const std::string& commandLine) {
    Scan scan(commandLine);
    std::string program, id, templateName;
    if (!scan.Word(1023, program)) return {};
    scan.Blanks();
    if (!scan.Literal("-widget_id")) return {};
    scan.Blanks();
    if (!scan.Word(255, id)) return {};
    scan.Blanks();
    if (!scan.Literal("-widget_template")) return {};
    scan.Blanks();
    if (!scan.Word(255, templateName)) return {};
    return {id, templateName};
}

const PreviewerArgs& GetPreviewerArgs() {
    static const PreviewerArgs args = ParsePreviewerArgs(GetCommandLine());
    return args;
}

bool IsPreviewerMode() { return !GetPreviewerArgs().first.empty() && !GetPreviewerArgs().second.empty(); }

CWindowPreviewer::CWindowPreviewer() : CBaseWindow(kw::core::CFixedString("")) { Reload(); }

CWindowPreviewer::~CWindowPreviewer() = default;

void CWindowPreviewer::Reload() {
    const PreviewerArgs& args = GetPreviewerArgs();
    boost::intrusive_ptr<kw::gui::CWindow> window(new kw::gui::CWindow());
    if (kw::core::CSettings* document = GetLayoutDocument()) {
        // Old groups go first, so that the window is built from the fresh ones. The name is looked
        // up again after each removal, since the document may hold several groups of that name; an
        // empty group marks the end.
        for (const char* group : {"GUI", "GUITemplates"})
            for (kw::core::CSettingsGroup* old = document->GetChild(kw::core::CFixedString(group));
                 !old->IsEmptyGroup(); old = document->GetChild(kw::core::CFixedString(group)))
                document->RemoveChild(old);
        document->LoadXml("properties/guitemplates.xml");
        document->LoadXml("properties/gui.xml");
    }
    LoadWindowLayout(*window, args.first.c_str());
    // The old window is closed only once its replacement has been built.
    CloseChildWindow();
    ShowChildWindow(window);
    UpdateLayout();
}

bool CWindowPreviewer::OnKeyDown(int key, int mods, uint32_t raw, bool phase) {
    if (key == kKeyF5) {
        Reload();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, mods, raw, phase);
}

}  // namespace game
