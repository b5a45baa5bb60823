#pragma once
// The two-state switch: a box image with a check mark above it, a caption
// beside the box, gray variants for the disabled look, an optional fade of
// the check mark on a timer of GUI time, sounds, and "overed", "lost_over"
// and "check_changed" to the parent. A press (any button) toggles it.

#include "core/FixedString.h"
#include "core/TimeManager.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::graphics {
class CFont;
}

namespace kw::gui {

class CImageWidget;
class CLabelWidget;

class CCheckboxWidget : public CWidget {
public:
    CCheckboxWidget(const kw::graphics::CImageInstance& box, const kw::graphics::CImageInstance& check,
                    const kw::graphics::CFont* font, const std::u16string& text, const kw::core::CFixedString& name,
                    uint32_t layer, uint32_t eventMask);
    ~CCheckboxWidget() override;

    CVector2 GetPreferredSize() const override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void Update() override;
    virtual void OnCheckChanged();

    void SetChecked(bool checked, bool notify);
    bool IsChecked() const { return m_Value == 1; }
    int GetValue() const { return m_Value; }
    void SetGray();
    void SetTextLocation(int location);
    int GetTextLocation() const { return m_TextLocation; }
    void SetIndent(float indent);
    void SetCheckTime(float ms) { m_CheckTime = kw::core::TruncateToInt(ms); }
    void SetText(const std::u16string& text);
    bool IsOver() const { return m_Over != 0; }
    CImageWidget* GetBoxImage() const { return m_Box.get(); }
    CImageWidget* GetCheckImage() const { return m_Check.get(); }
    CImageWidget* GetGrayBoxImage() const { return m_GrayBox.get(); }
    CImageWidget* GetGrayCheckImage() const { return m_GrayCheck.get(); }
    CLabelWidget* GetCaption() const { return m_Caption.get(); }
    kw::core::CTimer* GetCheckTimer() const { return m_CheckTimer.GetPointer(); }

private:
    void Arrange();
    void UpdateGrayLook();
    void DetachOwnChildren();
    void PlaySound(const kw::core::CFixedString& name) const;

    int m_Over = 0;
    int m_Value = 0;
    boost::intrusive_ptr<CImageWidget> m_Box, m_Check, m_GrayBox, m_GrayCheck;
    boost::intrusive_ptr<CLabelWidget> m_Caption;
    int m_TextLocation = 1;
    float m_Indent = 0;
    kw::core::CFixedString m_SoundOnCheck, m_SoundOnCheckTrue, m_SoundOnCheckFalse;
    kw::core::TimerHolder m_CheckTimer;
    int32_t m_CheckTime = 0;
};

}  // namespace kw::gui
