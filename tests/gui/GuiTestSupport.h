/*
 * Gives GUI tests a shared call log and widgets that write to it, so a test can check which
 * handlers ran and in what order. A probe passes pointer and key input to its base class before
 * logging it, so entries made further down come before its own. The window keeps the events sent
 * to it in its own list, while its show and hide calls go to the log. The log lasts for the whole
 * process, so a test that reads it has to clear it first.
 */
#pragma once
// Small widgets and windows for the GUI tests: they record what reaches them.

#include <string>
#include <vector>

#include "gui/Widget.h"
#include "gui/Window.h"

namespace guitest {

using kw::core::CFixedString;
using kw::core::CPoint;

// A static inside an inline function is one object for the whole program, even when several test
// files include this header.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class Probe : public kw::gui::CWidget {
public:
    Probe(const char* name, uint32_t layer = 0, uint32_t mask = 0, bool takes = true)
        : CWidget(CFixedString(name), layer, mask), takes(takes) {}
    // What the dispatch returns is ignored: the answer is the takes flag alone. A probe "a" logs
    // "a:down0" or "a:down1" depending on the phase.
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override {
        DispatchMouseDown(pt, button, mods, phase);
        Log().push_back(std::string(GetName().c_str()) + (phase ? ":down1" : ":down0"));
        last = pt;
        return takes;
    }
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override {
        DispatchMouseUp(pt, button, mods, phase);
        Log().push_back(std::string(GetName().c_str()) + (phase ? ":up1" : ":up0"));
        return takes;
    }
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override {
        DispatchMouseMove(pt, mods, phase);
        Log().push_back(std::string(GetName().c_str()) + (phase ? ":move1" : ":move0"));
        last = pt;
        return takes;
    }
    bool OnKeyDown(int key, int mods, uint32_t raw, bool phase) override {
        CWidget::OnKeyDown(key, mods, raw, phase);
        Log().push_back(std::string(GetName().c_str()) + (phase ? ":key1" : ":key0"));
        return takes;
    }
    // Logs without calling the base class.
    void Update() override { Log().push_back(std::string(GetName().c_str()) + ":update"); }
    bool takes;
    CPoint last;
};

using ProbeHandle = boost::intrusive_ptr<Probe>;

inline ProbeHandle MakeProbe(const char* name, float x, float y, float w, float h, uint32_t layer = 0,
                             uint32_t mask = 0, bool takes = true) {
    ProbeHandle p(new Probe(name, layer, mask, takes));
    p->SetPosition(x, y);
    p->SetSize(w, h);
    return p;
}

class EventWindow : public kw::gui::CWindow {
public:
    // A null sender is allowed and leaves the part before the colon empty.
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override {
        events.push_back(std::string(sender ? sender->GetName().c_str() : "") + ":" + name);
    }
    void OnShow() override {
        Log().push_back(std::string(GetName().c_str()) + ":show");
        CWindow::OnShow();
    }
    // The base class still runs, but allowHide alone decides the answer.
    bool OnHide() override {
        Log().push_back(std::string(GetName().c_str()) + ":hide");
        CWindow::OnHide();
        return allowHide;
    }
    std::vector<std::string> events;
    bool allowHide = true;
};

inline boost::intrusive_ptr<EventWindow> MakeWindow(const char* name, float w, float h) {
    boost::intrusive_ptr<EventWindow> win(new EventWindow());
    win->SetName(CFixedString(name));
    win->SetSize(w, h);
    return win;
}

}  // namespace guitest
