#include "gui/GuiManager.h"

#include "core/Application.h"
#include "core/InputReplay.h"
#include "gui/CursorManager.h"
#include "gui/WidgetFactory.h"

namespace kw::gui {

using kw::core::CPoint;

void CGuiManager::HandleMessage(void*, uint32_t, kw::platform::WPARAM, kw::platform::LPARAM) {
    // A replay owns the input; without windows there is nobody to tell.
    if (kw::core::CInputPlayer::Instance().IsPlaying()) return;
}

void CGuiManager::SetViewport(const kw::core::CRectF& viewport, const kw::core::CVector2& scale) {
    m_Viewport = viewport;
    m_Scale = scale;
}

void CGuiManager::ReleaseMouseCapture() {
    m_CaptureCount = 0;
    if (kw::core::TheApplication)
        if (kw::core::CStandaloneApplicationWindows* w = kw::core::TheApplication->GetStandaloneWindows())
            w->SetMouseCapture(false);
}

CPoint CGuiManager::ScreenToGui(const CPoint& point) const {
    int x = point.X - static_cast<int>(m_Viewport.X);
    int y = point.Y - static_cast<int>(m_Viewport.Y);
    if (m_Scale.X != 0.0f) x = static_cast<int>(static_cast<float>(x) / m_Scale.X);
    if (m_Scale.Y != 0.0f) y = static_cast<int>(static_cast<float>(y) / m_Scale.Y);
    return CPoint(x, y);
}

namespace {

class CGuiLayer final : public kw::core::IGuiLayer {
public:
    std::unique_ptr<kw::core::IGuiManager> CreateGuiManager() override { return std::make_unique<CGuiManager>(); }
    void RegisterStandardWidgets() override { kw::gui::RegisterStandardWidgets(); }
    void OnSetCursor() override { CCursorManager::Instance().OnSetCursor(); }
    void ApplyCursor() override { CCursorManager::Instance().ApplyCursor(); }
    void DrawCursor(kw::core::IRenderer& renderer) override { CCursorManager::Instance().Draw(renderer); }
};

}  // namespace

kw::core::IGuiLayer& GetGuiLayer() {
    static CGuiLayer layer;
    return layer;
}

}  // namespace kw::gui
