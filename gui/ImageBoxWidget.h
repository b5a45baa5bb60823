#pragma once
// A box drawn with a nine-slice frame image over the whole widget. It takes
// every pointer move, wheel step and press (telling its parent
// "on_mouse_down") so nothing behind or inside it gets them, and can host one
// content widget, drawn centred inside the frame's insets.

#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageBoxWidget : public CWidget {
public:
    enum Stretch { kNo = 0, kFit = 1, kWidth = 2, kHeight = 3, kFill = 4 };

    CImageBoxWidget(const kw::core::CFixedString& imageName, const kw::core::CFixedString& name, uint32_t layer,
                    uint32_t eventMask);
    CImageBoxWidget(const kw::graphics::CImageInstance& image, const kw::core::CFixedString& name, uint32_t layer,
                    uint32_t eventMask);
    ~CImageBoxWidget() override;

    void SetSize(float width, float height) override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override { return true; }
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) override { return true; }
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void Update() override;

    void SetStretch(int mode);
    int GetStretch() const { return m_Stretch; }
    // Not held: its owner keeps it alive.
    void SetContent(CBaseWidget* content);
    void UpdateFrameRect();
    const kw::graphics::CImageInstance& GetFrame() const { return m_Frame; }

private:
    void Init();

    kw::graphics::CImageInstance m_Frame;
    CBaseWidget* m_Content = nullptr;
    int m_Stretch = kFit;
};

}  // namespace kw::gui
