/*
 * Plays a queue of dialogue lines kept as two strings, one of text numbers and one of picture
 * names, each consumed from the front. Show loads both and takes the first line; a click takes the
 * next through ShowNext, which picks the text, the picture and the layout. Whether m_Text is empty
 * steers the animation: UpdateSlide moves m_Slide towards 1 while there is text and back to 0 once
 * it is cleared. Draw derives the darkening, the frame's offset and the pictures' opacity from
 * m_Slide, so UpdateSlide has to be called regularly for the window to appear or leave.
 */
#include "game/window/ReplicaWindow.h"

#include "core/StringTable.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "graphics/TextureManager.h"

#include <algorithm>
#include <cstdlib>

namespace game {

namespace {
constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;
}  // namespace

CReplicaWindow::CReplicaWindow() : m_Measure(std::make_unique<kw::graphics::CTextRender>()) {
    m_Font = kw::core::CFontManager::Instance().FindFont("font_24");
    m_Background = kw::graphics::CTextureManager::Instance().GetImage("windows_window_replica");
}

// Defined here because the header only declares CTextRender, and unique_ptr needs the complete
// type to delete it.
CReplicaWindow::~CReplicaWindow() = default;

void CReplicaWindow::Show(const char* numbers, const char* pictures) {
    m_Numbers = numbers ? numbers : "";
    m_Pictures = pictures ? pictures : "";
    m_Slide = 0.0f;
    // Forgotten so that a new dialogue opening with the previous one's last speaker still loads
    // that picture.
    m_LastPicture.Clear();
    m_Left = Picture();
    m_Right = Picture();
    ShowNext();
}

// strtol skips leading spaces, so "12 15" gives 12 and leaves " 15", then 15, then 0 for the empty
// rest. ShowNext takes 0 as the end of the dialogue, so a text numbered 0 cannot be shown.
int CReplicaWindow::TakeNextId() {
    const char* start = m_Numbers.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start) {
        m_Numbers.clear();
        return 0;
    }
    m_Numbers.erase(0, size_t(end - start));
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return int(value);
}

CReplicaWindow::Picture CReplicaWindow::MakePicture(const kw::core::CFixedString& name) const {
    Picture picture;
    picture.name = name;
    picture.image = kw::graphics::CTextureManager::Instance().GetImage(name);
    return picture;
}

// Speakers alternate sides and a repeated name changes nothing: "guard guard witch" puts guard on
// the left, keeps it there for the second line, then clears the left and puts witch on the right.
// When the names run out before the texts, both halves are emptied.
void CReplicaWindow::TakeNextPicture() {
    if (m_Pictures.empty()) {
        m_Left = Picture();
        m_Right = Picture();
        return;
    }
    const size_t first = m_Pictures.find_first_not_of(' ');
    m_Pictures.erase(0, first == std::string::npos ? m_Pictures.size() : first);
    const size_t space = m_Pictures.find(' ');
    const std::string word = m_Pictures.substr(0, space);
    m_Pictures.erase(0, space == std::string::npos ? m_Pictures.size() : space);
    const kw::core::CFixedString name(word);
    if (name == m_LastPicture) return;
    m_LastPicture = name;
    if (m_Left.IsShown()) {
        m_Left = Picture();
        m_Right = MakePicture(name);
    } else {
        m_Left = MakePicture(name);
        m_Right = Picture();
    }
}

// The bottom edge of the last character's cell, laid out in a box starting at 0, is the height of
// the wrapped text. The empty check also keeps the index from becoming -1.
int CReplicaWindow::MeasureTextHeight() const {
    if (!m_Font || m_Text.IsEmpty()) return 0;
    const kw::core::CRect box(0, 0, kTextWidth, kDesignHeight);
    kw::core::CRect cell;
    if (!m_Measure->GetCharPosition(m_Font, m_Text.c_str(), box, kTextFlags, 0, int(m_Text.GetLength()) - 1, cell))
        return 0;
    return cell.Y + cell.Height;
}

void CReplicaWindow::ShowNext() {
    const int number = TakeNextId();
    if (number == 0) {
        // Just the text goes; the pictures and both rectangles stay, so they can still be drawn
        // while the window slides out.
        Clear();
        return;
    }
    TakeNextPicture();
    m_Text = kw::core::StringTable::Instance().Get(number);
    const int height = MeasureTextHeight();
    const int backgroundHeight = m_Background ? m_Background->GetHeight() : 0;
    m_TextRect = kw::core::CRect((kDesignWidth - kTextWidth) / 2, kInsetTop, kTextWidth, height);
    // The frame hangs from its bottom edge, kInsetBottom under the text, and its spare height runs
    // off the top of the screen. With a text 60 high and an image 300 high, Y is 2 + 60 + 37 - 300
    // = -201 and the bottom edge lies at 99.
    m_BackgroundRect = kw::core::CRect(m_TextRect.X - kInsetLeft, m_TextRect.Y + height + kInsetBottom - backgroundHeight,
                                       kTextWidth + kInsetLeft + kInsetRight, backgroundHeight);
}

bool CReplicaWindow::OnClick(kw::core::CPoint) {
    if (HasPendingText()) ShowNext();
    return IsShown();
}

void CReplicaWindow::UpdateSlide(int32_t deltaMs) {
    const float step = float(deltaMs) * 0.001f;
    // A full slide takes 1000 ms either way; a 250 ms step moves it by 0.25.
    m_Slide = std::clamp(HasPendingText() ? m_Slide + step : m_Slide - step, 0.0f, 1.0f);
}

void CReplicaWindow::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Font || !IsShown()) return;
    using kw::core::CColor;
    renderer.FillQuad(kw::core::CQuad::FromRect(0, 0, kDesignWidth, kDesignHeight),
                      CColor::FromRgba(0, 0, 0, int16_t(float(kDarkenAlpha) * m_Slide)));
    const float backgroundHeight = m_Background ? float(m_Background->GetHeight()) : 0.0f;
    // Zero when fully out. At m_Slide 0.25 a 300-pixel frame is drawn 225 pixels higher, and the
    // text moves up with it.
    const float lift = backgroundHeight * (1.0f - m_Slide);
    const CColor white;
    if (m_Background)
        renderer.DrawImageNineSlice(m_Background,
                                    kw::core::CRectF(m_BackgroundRect.X, float(m_BackgroundRect.Y) - lift,
                                                     m_BackgroundRect.Width, m_BackgroundRect.Height),
                                    0, white);
    kw::core::CRect text = m_TextRect;
    text.Y -= int(lift);
    renderer.DrawTextRaw(m_Font, m_Text.c_str(), text, kTextFlags, 0, &white, nullptr, nullptr, nullptr, -1, -1);
    const CColor faded = CColor::FromRgba(255, 255, 255, int16_t(255.0f * m_Slide));
    if (const kw::graphics::CDrawableImage* left = m_Left.image) {
        const float w = left->GetWidth(), h = left->GetHeight();
        renderer.DrawImageRect(left, kw::core::CRectF((kDesignWidth / 2 - w) / 2, (kDesignHeight - h) / 2, w, h), 0,
                               faded);
    }
    if (const kw::graphics::CDrawableImage* right = m_Right.image) {
        const float w = right->GetWidth(), h = right->GetHeight();
        // Centres the picture in the right half: a width of 300 gives 512 + 106 = 618. The
        // rectangle then starts at its right edge, 918, with width -300, which mirrors the
        // picture.
        const float x = kDesignWidth / 2 + (kDesignWidth / 2 - w) / 2;
        renderer.DrawImageRect(right, kw::core::CRectF(x + w, (kDesignHeight - h) / 2, -w, h), 0, faded);
    }
}

}  // namespace game
