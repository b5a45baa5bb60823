#pragma once
// The push button: four looks (normal, over, pressed, disabled) cut from one
// horizontal image strip, a cross-fade between two of them on a timer of GUI
// time, an optional caption label, sounds, the hand cursor while hovered, and
// "overed", "lost_over" and "pressed" to the parent.
//
// A "states_mask" that names none of n, o, p, d is read as "nopd" (logged).
// With "use_alpha" the hit test scales the point from the button's size into
// one frame of the strip before it reads the pixel, so a button drawn larger
// or smaller than its frame hits where its picture is opaque.

#include "core/FixedString.h"
#include "core/TimeManager.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageWidget;
class CLabelWidget;

class CButtonWidget : public CWidget {
public:
    enum State { kNormal = 0, kOver = 1, kPressed = 2, kDisabled = 3 };
    static constexpr uint32_t kOwnEventMask = 0x8848;

    CButtonWidget(const kw::graphics::CImageInstance& image, const boost::intrusive_ptr<CLabelWidget>& caption,
                  const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CButtonWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    bool HitTest(const CPoint& pt) const override;
    void Update() override;
    virtual void OnPressed();

    void SetText(const std::u16string& text);
    std::u16string GetText() const;
    void SetStateColor(int state, const CColor& color);
    void SetDisabled(bool disabled);
    int GetState() const { return m_State; }
    void SetFadeStates(int front, int back);
    void SetFadeDirection(int direction);
    int GetStateCount() const;
    bool HasState(char letter) const;
    const char* GetStatesMask() const { return m_StatesMask.c_str(); }
    CImageWidget* GetStateImage(int state) const { return m_StateImages[state].get(); }
    CLabelWidget* GetCaption() const { return m_Caption.get(); }
    bool GetUseAlpha() const { return m_UseAlpha; }
    void SetUseAlpha(bool on) { m_UseAlpha = on; }
    void SetTileSteps(int x, int y) {
        m_TileStepX = x;
        m_TileStepY = y;
    }
    void SetImageFadeTime(float ms) { m_ImageFadeTime = ms; }
    kw::core::CTimer* GetFadeTimer() const { return m_FadeTimer.GetPointer(); }
    // Sets the states mask; a mask with none of the four letters becomes "nopd".
    void SetStatesMask(const char* mask);

    // Cuts the strip into the four state images by the states mask; false
    // (nothing built) without a drawable image.
    bool BuildStateImages(const kw::graphics::CImageInstance& image);

private:
    void ClearStateImages();
    void PlaySound(const kw::core::CFixedString& name) const;

    int m_State = kNormal;
    boost::intrusive_ptr<CImageWidget> m_StateImages[4];
    boost::intrusive_ptr<CLabelWidget> m_Caption;
    CColor m_StateColors[4];
    float m_ImageFadeTime = 0;
    kw::core::TimerHolder m_FadeTimer;
    int m_FadeFront = kNormal;
    int m_FadeBack = kOver;
    kw::core::CFixedString m_SoundOnPress;
    kw::core::CFixedString m_SoundOnOver;
    kw::core::CFixedString m_SoundOnDisabledPress;
    kw::core::CFixedString24 m_StatesMask;
    int m_TileStepX = 0;
    int m_TileStepY = 0;
    bool m_UseAlpha = false;
};

}  // namespace kw::gui
