/*
 * Stands in for the real GUI, so a test can see what the application lets through to it. The layer
 * hands a new manager to its caller and keeps a plain pointer to it; the manager turns input and
 * window messages into GuiCall entries in order of arrival, and counts the other calls. Set the
 * manager's clock before the input whose delivery time matters.
 */
#pragma once
// A GUI layer for the application tests: its manager records every call.
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationInterfaces.h"

namespace kwtest {

struct GuiCall {
    std::string what;  // "down", "up", "move", "double", "wheel", "keydown", "keyup", "char", "message"
    int a = 0;         // button, steps, key, character or message number
    int x = 0, y = 0;
    int mods = 0;
    uint32_t extra = 0;
    int32_t time = 0;  // the test's clock when delivered
};

class RecordingGuiManager : public kw::core::IGuiManager {
public:
    std::vector<GuiCall> calls;
    int updates = 0, renders = 0, shutdowns = 0, captureReleases = 0;
    int32_t (*clock)() = nullptr;

    // Overwrites the time the entry came with; while no clock is set, the time is 0.
    void Add(GuiCall c) {
        c.time = clock ? clock() : 0;
        calls.push_back(c);
    }
    kw::core::CRootWindowSlot root;
    void Update() override {
        // A window given to SetActiveWindow stays pending until this switch, so GetActiveWindow
        // changes at an update and not before.
        ++updates;
        root.Switch();
    }
    void Render(kw::core::IRenderer&) override { ++renders; }
    void SetActiveWindow(const kw::core::GuiWindowHandle& w) override { root.SetPending(w); }
    kw::core::GuiWindowHandle GetActiveWindow() const override { return root.GetCurrent(); }
    void Shutdown() override { ++shutdowns; }
    void HandleMessage(void*, uint32_t message, kw::platform::WPARAM wParam, kw::platform::LPARAM) override {
        // For a key message wParam is the virtual key, so a test finds the key in extra; lParam is
        // dropped.
        Add(GuiCall{"message", static_cast<int>(message), 0, 0, 0, static_cast<uint32_t>(wParam)});
    }
    void ReleaseMouseCapture() override { ++captureReleases; }
    void OnMouseDown(const kw::core::CPoint& p, int b, int m, uint32_t e) override { Add({"down", b, p.X, p.Y, m, e}); }
    void OnMouseUp(const kw::core::CPoint& p, int b, int m, uint32_t e) override { Add({"up", b, p.X, p.Y, m, e}); }
    void OnMouseMove(const kw::core::CPoint& p, int m, uint32_t e) override { Add({"move", 0, p.X, p.Y, m, e}); }
    void OnMouseDoubleClick(const kw::core::CPoint& p, int m) override { Add({"double", 0, p.X, p.Y, m, 0}); }
    void OnMouseWheel(const kw::core::CPoint& p, int s, int m) override { Add({"wheel", s, p.X, p.Y, m, 0}); }
    void OnKeyDown(int k, int m, uint32_t e) override { Add({"keydown", k, 0, 0, m, e}); }
    void OnKeyUp(int k, int m, uint32_t e) override { Add({"keyup", k, 0, 0, m, e}); }
    void OnChar(char16_t c, int m, uint32_t e) override { Add({"char", c, 0, 0, m, e}); }
};

class RecordingGuiLayer : public kw::core::IGuiLayer {
public:
    RecordingGuiManager* manager = nullptr;  // the last one created
    int registrations = 0, setCursors = 0, applies = 0, draws = 0;

    std::unique_ptr<kw::core::IGuiManager> CreateGuiManager() override {
        auto m = std::make_unique<RecordingGuiManager>();
        // Ownership goes to the caller with the return, so this pointer is good only as long as
        // the caller keeps the manager.
        manager = m.get();
        return m;
    }
    void RegisterStandardWidgets() override { ++registrations; }
    void OnSetCursor() override { ++setCursors; }
    void ApplyCursor() override { ++applies; }
    void DrawCursor(kw::core::IRenderer&) override { ++draws; }
};

}  // namespace kwtest
