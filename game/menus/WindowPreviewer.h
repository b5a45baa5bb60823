#pragma once
// A developer start mode: "<program> -widget_id <id> -widget_template <t>"
// shows that one GUI window alone and rebuilds it from the layout files on
// disk whenever F5 is pressed.

#include <string>
#include <utility>

#include "gui/Window.h"

namespace game {

using PreviewerArgs = std::pair<std::string, std::string>;  // widget id, widget template

// The scan "%s -widget_id %s -widget_template %s" with fields of at most
// 1023, 255 and 255 characters; both texts empty unless all three fields
// were read.
PreviewerArgs ParsePreviewerArgs(const std::string& commandLine);
// Parsed from the program's command line on the first call.
const PreviewerArgs& GetPreviewerArgs();
bool IsPreviewerMode();

class CWindowPreviewer : public kw::gui::CBaseWindow {
public:
    static constexpr int kKeyF5 = 10019;

    CWindowPreviewer();
    ~CWindowPreviewer() override;
    // Reads the layout files again and shows the window of the widget id.
    void Reload();
    bool OnKeyDown(int key, int mods, uint32_t raw, bool phase) override;
};

}  // namespace game
