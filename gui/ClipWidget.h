#pragma once
// Plays one animation clip in the widget's rectangle. The clip starts again
// from its beginning every time the widget is attached to a parent. Children
// of a clip widget are not drawn.

#include "anim/clips/Clip.h"
#include "gui/Widget.h"

namespace kw::gui {

class CClipWidget : public CWidget {
public:
    CClipWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CClipWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override { return m_Clip.GetSize(); }
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void Update() override { m_Clip.Update(); }
    void SetParent(CBaseWidget* parent) override;

    kw::misc::anim::CClip& GetClip() { return m_Clip; }
    int GetRestartCount() const { return m_Restarts; }

private:
    kw::misc::anim::CClip m_Clip;
    int m_Restarts = 0;
};

}  // namespace kw::gui
