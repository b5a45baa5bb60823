#pragma once
// Dialogue lines shown one at a time: string-table texts in a frame that
// slides down from the top over a darkened scene, with the speaker's picture
// on the left or the right half. Every click shows the next line; after the
// last one the window slides out.

#include "core/FixedString.h"
#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kw::graphics {
class CDrawableImage;
class CFont;
class CRenderer;
class CTextRender;
}  // namespace kw::graphics

namespace game {

class CReplicaWindow {
public:
    static constexpr int kTextWidth = 700;
    static constexpr int kInsetLeft = 45, kInsetRight = 45, kInsetTop = 2, kInsetBottom = 37;
    static constexpr uint32_t kTextFlags = 0x48;  // word wrap, centred
    static constexpr int kDarkenAlpha = 191;

    struct Picture {
        kw::core::CFixedString name;
        const kw::graphics::CDrawableImage* image = nullptr;
        bool IsShown() const { return !name.IsEmpty(); }
    };

    CReplicaWindow();
    ~CReplicaWindow();

    // Text numbers and picture names, each separated by spaces.
    void Show(const char* numbers, const char* pictures);
    void ShowNext();
    void Clear() { m_Text.Clear(); }

    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point) const { return IsShown(); }
    void UpdateSlide(int32_t deltaMs);
    void Draw(kw::graphics::CRenderer& renderer);
    void OnLayout() {}
    void SetUnused(int32_t value) { m_Unused = value; }

    bool HasPendingText() const { return !m_Text.IsEmpty(); }
    bool IsShown() const { return m_Slide > 0.0f; }

    // The next number of the list, 0 when none is left.
    int TakeNextId();
    void TakeNextPicture();

    const std::u16string_view GetText() const { return m_Text.View(); }
    const kw::core::CRect& GetTextRect() const { return m_TextRect; }
    const kw::core::CRect& GetBackgroundRect() const { return m_BackgroundRect; }
    float GetSlide() const { return m_Slide; }
    const Picture& GetLeftPicture() const { return m_Left; }
    const Picture& GetRightPicture() const { return m_Right; }

private:
    int MeasureTextHeight() const;
    Picture MakePicture(const kw::core::CFixedString& name) const;

    kw::core::CFixedWString<1024> m_Text;
    kw::core::CRect m_BackgroundRect;
    kw::core::CRect m_TextRect;
    int32_t m_Unused = 0;
    kw::graphics::CFont* m_Font = nullptr;
    kw::graphics::CDrawableImage* m_Background = nullptr;
    std::string m_Numbers;
    std::string m_Pictures;
    float m_Slide = 0.0f;
    kw::core::CFixedString m_LastPicture;
    Picture m_Left, m_Right;
    std::unique_ptr<kw::graphics::CTextRender> m_Measure;
};

}  // namespace game
