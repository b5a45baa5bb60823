#pragma once
// The GUI manager the application uses until a GUI layer is handed over: it
// keeps the root window slot and routes nothing. Main thread only.

#include "core/ApplicationInterfaces.h"

namespace kw::core {

class CNullGuiManager final : public IGuiManager {
public:
    void Update() override { m_Root.Switch(); }
    void Render(IRenderer&) override {}
    void SetActiveWindow(const GuiWindowHandle& window) override { m_Root.SetPending(window); }
    GuiWindowHandle GetActiveWindow() const override { return m_Root.GetCurrent(); }
    void Shutdown() override { m_Root.Clear(); }
    void HandleMessage(void*, uint32_t, platform::WPARAM, platform::LPARAM) override {}
    void ReleaseMouseCapture() override {}
    void OnMouseDown(const CPoint&, int, int, uint32_t) override {}
    void OnMouseUp(const CPoint&, int, int, uint32_t) override {}
    void OnMouseMove(const CPoint&, int, uint32_t) override {}
    void OnMouseDoubleClick(const CPoint&, int) override {}
    void OnMouseWheel(const CPoint&, int, int) override {}
    void OnKeyDown(int, int, uint32_t) override {}
    void OnKeyUp(int, int, uint32_t) override {}
    void OnChar(char16_t, int, uint32_t) override {}

private:
    CRootWindowSlot m_Root;
};

}  // namespace kw::core
