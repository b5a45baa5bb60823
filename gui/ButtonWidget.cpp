/*
 * Draws a button from one image strip cut into up to four looks, and turns mouse events into
 * sounds, parent events and cross-fades. Each look is a child image. SetFadeStates picks a front
 * and a back one, the mouse handlers set the direction of the fade timer, and Update turns its
 * time into the front's alpha and the caption's colour. Speed +1 leads to the front look, -1 to
 * the back one. The states mask must be set before BuildStateImages, which slices by it;
 * LoadFromSettings keeps that order.
 */
#include "gui/ButtonWidget.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "graphics/TextureSurface.h"
#include "graphics/TexturesAlpha.h"
#include "gui/CursorManager.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

// Takes the larger of the caption and one look as the size. The mask is still "nopd" here, so a
// look is a quarter of the strip: 400 x 50 gives 100 x 50.
CButtonWidget::CButtonWidget(const CImageInstance& image, const boost::intrusive_ptr<CLabelWidget>& caption,
                             const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kOwnEventMask), m_Caption(caption), m_StatesMask("nopd") {
    m_FadeTimer.Reset(kw::core::CTimeManager::Instance().CreateTimer());
    const bool built = BuildStateImages(image);
    CVector2 size = m_Caption ? m_Caption->GetSize() : CVector2();
    if (built) {
        const kw::graphics::CDrawableImage* d = image.GetDrawableImage();
        size.X = std::max(size.X, static_cast<float>(d->GetWidth() / 4));
        size.Y = std::max(size.Y, static_cast<float>(d->GetHeight()));
    }
    if (m_Caption) AddChild(m_Caption);
    SetSize(size.X, size.Y);
    SetFadeStates(kNormal, kOver);
}

CButtonWidget::~CButtonWidget() = default;

// Images already built keep their old slices, so call this before BuildStateImages. A mask without
// any of the four letters is replaced, which keeps the look count above 0.
void CButtonWidget::SetStatesMask(const char* mask) {
    m_StatesMask = mask ? mask : "";
    if (GetStateCount() == 0) {
        kw::core::CLog::Instance().Print("gui", kw::core::kLogWarning,
                                         "button \"%s\": states mask \"%s\" names no look, \"nopd\" is used",
                                         m_Name.c_str(), mask ? mask : "");
        m_StatesMask = "nopd";
    }
}

bool CButtonWidget::HasState(char letter) const { return std::strchr(m_StatesMask.c_str(), letter) != nullptr; }

int CButtonWidget::GetStateCount() const {
    int n = 0;
    for (char c : {'n', 'o', 'p', 'd'}) n += HasState(c) ? 1 : 0;
    return n;
}

void CButtonWidget::ClearStateImages() {
    for (auto& img : m_StateImages) {
        if (img) {
            img->ClearParent();
            m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(img.get())),
                             m_Children.end());
        }
        img.reset();
    }
}

bool CButtonWidget::BuildStateImages(const CImageInstance& image) {
    ClearStateImages();
    const kw::graphics::CDrawableImage* d = image.GetDrawableImage();
    if (!d) return false;
    const kw::graphics::UVRect uv = d->GetUV();
    const kw::graphics::CTextureSurface* surface = d->GetSurface();
    // UV coordinates are fractions of the whole surface, which may hold more than this image, so
    // its size is the one to scale by.
    const float texW = surface ? surface->GetWidth() : d->GetWidth();
    const float texH = surface ? surface->GetHeight() : d->GetHeight();
    const int pixelW = kw::core::TruncateToInt((uv.U1 - uv.U0) * texW);
    const int pixelH = kw::core::TruncateToInt((uv.V1 - uv.V0) * texH);
    const int n = std::max(1, GetStateCount());
    const int frameW = pixelW / n;
    const int left = kw::core::TruncateToInt(texW * uv.U0), top = kw::core::TruncateToInt(texH * uv.V0);
    static const char kLetters[4] = {'n', 'o', 'p', 'd'};
    int counter = 0;
    for (int k = 0; k < 4; ++k) {
        kw::core::CRect frame(left, top, frameW, pixelH);
        // Letters in the mask take successive frames and missing ones share the first. With "nd"
        // and 200 pixels, normal starts at 0, disabled at 100, and over and pressed at 0.
        if (HasState(kLetters[k])) frame.X = left + frameW * counter++;
        auto widget = boost::intrusive_ptr<CImageWidget>(new CImageWidget(image, CFixedString(), 0, 0));
        widget->SetSize(m_Size.X, m_Size.Y);
        widget->SetAnchors(kAnchorAll);
        CImageInstance& img = widget->GetImage();
        img.SetSourceRect(frame);
        img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
        widget->AddFlags(kWidgetHidden);
        m_StateImages[k] = widget;
    }
    // In both fade pairs used here, (kNormal, kOver) and (kOver, kPressed), the front look is
    // added after the back one. Update fades the front over an opaque back, so keep this order.
    for (int k : {kDisabled, kPressed, kOver, kNormal}) AddChild(m_StateImages[k]);
    return true;
}

// Rounds the area inside the borders up to whole tiles. With a 30 pixel wide look the borders take
// 20; width 105 and step 8 leave 85, which becomes 88, so the width is set to 108.
void CButtonWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    if ((m_TileStepX == 0 && m_TileStepY == 0) || !m_StateImages[kNormal]) return;
    const CPoint natural = m_StateImages[kNormal]->GetImage().GetSize();
    const int border[2] = {2 * (natural.X / 3), 2 * (natural.Y / 3)};
    int inner[2] = {kw::core::TruncateToInt(width) - border[0], kw::core::TruncateToInt(height) - border[1]};
    const int steps[2] = {m_TileStepX, m_TileStepY};
    bool changed = false;
    for (int i = 0; i < 2; ++i)
        if (steps[i] != 0 && inner[i] % steps[i] != 0) {
            inner[i] = (inner[i] / steps[i] + 1) * steps[i];
            changed = true;
        }
    if (changed) SetSize(static_cast<float>(inner[0] + border[0]), static_cast<float>(inner[1] + border[1]));
}

CVector2 CButtonWidget::GetPreferredSize() const {
    CVector2 p = m_Caption ? m_Caption->GetPreferredSize() : CVector2();
    if (m_StateImages[kNormal]) {
        const CPoint s = m_StateImages[kNormal]->GetImage().GetSize();
        const int n = std::max(1, GetStateCount());
        p.X = std::max(p.X, static_cast<float>(s.X / n));
        p.Y = std::max(p.Y, static_cast<float>(s.Y));
    }
    return p;
}

void CButtonWidget::SetFadeDirection(int direction) {
    if (m_FadeTimer.IsPointerSet()) m_FadeTimer->SetSpeed(static_cast<float>(direction));
}

// The timer's time isn't reset: at 0 the back look is fully shown, so a press on a button that has
// finished fading to over shows the pressed look at once. Heads for the back look; callers that
// want the front set +1 afterwards.
void CButtonWidget::SetFadeStates(int front, int back) {
    m_FadeFront = front;
    m_FadeBack = back;
    SetFadeDirection(-1);
    for (int k = 0; k < 4; ++k) {
        CImageWidget* img = m_StateImages[k].get();
        if (!img) continue;
        CColor c = img->GetColor();
        c.A = 255;
        img->SetColor(c);
        if (k == front || k == back) img->RemoveFlags(kWidgetHidden);
        else img->AddFlags(kWidgetHidden);
    }
    if (m_Caption) m_Caption->SetColor(m_StateColors[front]);
}

void CButtonWidget::Update() {
    CImageWidget* front = m_StateImages[m_FadeFront].get();
    CImageWidget* back = m_StateImages[m_FadeBack].get();
    if (m_FadeFront == m_FadeBack || !front || !back || !m_FadeTimer.IsPointerSet()) return;
    kw::core::CTimer& timer = *m_FadeTimer;
    int alpha = 0;
    CColor caption;
    // Without a fade time the direction alone picks the look.
    if (m_ImageFadeTime <= 0) {
        const bool forward = timer.GetSpeed() >= 0;
        alpha = forward ? 255 : 0;
        caption = forward ? m_StateColors[m_FadeFront] : m_StateColors[m_FadeBack];
    } else {
        // The timer may have run past either end; pulling it back lets a reversed fade start at
        // once.
        if (timer.GetTime() < 0) timer.SetTime(0);
        else if (static_cast<float>(timer.GetTime()) > m_ImageFadeTime)
            timer.SetTime(kw::core::TruncateToInt(m_ImageFadeTime));
        // At 50 of 200, t is 0.25: alpha becomes 63, and a channel of 200 in front and 100 behind
        // mixes to 200 - 100 * 0.75 = 125.
        const float t = static_cast<float>(timer.GetTime()) / m_ImageFadeTime;
        alpha = std::clamp(kw::core::TruncateToInt(t * 255.0f), 0, 255);
        const CColor& f = m_StateColors[m_FadeFront];
        const CColor& b = m_StateColors[m_FadeBack];
        auto mix = [t](int fc, int bc) { return kw::core::TruncateToInt(fc + (bc - fc) * (1.0f - t)); };
        caption.R = static_cast<decltype(caption.R)>(std::clamp(mix(f.R, b.R), 0, 255));
        caption.G = static_cast<decltype(caption.G)>(std::clamp(mix(f.G, b.G), 0, 255));
        caption.B = static_cast<decltype(caption.B)>(std::clamp(mix(f.B, b.B), 0, 255));
        caption.A = static_cast<decltype(caption.A)>(std::clamp(mix(f.A, b.A), 0, 255));
    }
    CColor fc = front->GetColor();
    fc.A = static_cast<decltype(fc.A)>(alpha);
    front->SetColor(fc);
    CColor bc = back->GetColor();
    // The back stays opaque while the front fades over it, since two half-clear looks would let
    // the background through. It goes once the front covers it.
    bc.A = static_cast<decltype(bc.A)>(alpha == 255 ? 0 : 255);
    back->SetColor(bc);
    if (m_Caption) m_Caption->SetColor(caption);
}

void CButtonWidget::PlaySound(const CFixedString& name) const {
    if (!name.IsEmpty()) kw::sound::CAudioManager::Instance().Play(name);
}

void CButtonWidget::OnPressed() {
    PlaySound(m_SoundOnPress);
    if (m_Parent) m_Parent->OnEvent("pressed", this);
}

bool CButtonWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    CWidget::OnMouseMove(pt, mods, phase);
    if (m_State == kDisabled) return false;
    // phase true is the broadcast, which also reaches the button when the pointer is elsewhere, so
    // leaving is detected there.
    if (phase && !HitTest(pt)) {
        if (m_State == kOver && m_Parent) m_Parent->OnEvent("lost_over", this);
        // A held button stays pressed when the pointer leaves, so releasing after coming back
        // still counts as a press.
        if (m_State != kPressed) m_State = kNormal;
        SetFadeDirection(+1);
        return false;
    }
    CCursorManager::Instance().SetCursor(CCursorManager::kHand);
    SetFadeDirection(-1);
    // Fires on the change from normal, so repeated moves don't repeat the sound or the event.
    if (m_State == kNormal) {
        PlaySound(m_SoundOnOver);
        m_State = kOver;
        if (m_Parent) m_Parent->OnEvent("overed", this);
    }
    return true;
}

bool CButtonWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    CWidget::OnMouseDown(pt, button, mods, phase);
    if (m_State == kDisabled || phase) return false;
    m_State = kPressed;
    // While held, moving off then fades to the over look and moving back to the pressed one.
    SetFadeStates(kOver, kPressed);
    return true;
}

bool CButtonWidget::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    CWidget::OnMouseUp(pt, button, mods, phase);
    const bool hit = HitTest(pt);
    if (m_State == kDisabled) {
        // One sound per release: the hit-tested phase when it reaches the
        // button, else the broadcast.
        if (hit && !phase) PlaySound(m_SoundOnDisabledPress);
        return false;
    }
    if (m_State == kPressed) {
        SetFadeStates(kNormal, kOver);
        // State and looks are settled before OnPressed, so a handler that disables the button
        // isn't overruled. Leaving kPressed also keeps the other phase of the same release from
        // pressing twice.
        m_State = hit ? kOver : kNormal;
        if (hit) OnPressed();
        return !phase;
    }
    m_State = hit ? kOver : kNormal;
    return !phase;
}

bool CButtonWidget::OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
    return OnMouseDown(pt, 0, mods, phase);
}

bool CButtonWidget::HitTest(const CPoint& pt) const {
    const CVector2& size = GetSize();
    if (!kw::core::CRect(0, 0, size.X, size.Y).Contains(pt.X, pt.Y)) return false;
    if (!m_UseAlpha || !m_StateImages[kNormal]) return true;
    const CImageInstance& img = m_StateImages[kNormal]->GetImage();
    kw::graphics::CDrawableImage* d = img.GetDrawableImage();
    if (!d) return true;
    // The point in the button's space to the point in one frame of the strip.
    const int n = std::max(1, GetStateCount());
    const float frameW = static_cast<float>(d->GetWidth()) / static_cast<float>(n);
    const float frameH = static_cast<float>(d->GetHeight());
    // With a 400 x 50 strip of four looks on a 200 x 100 button, (150, 40) becomes (75, 20). The
    // result lies in the first frame, whichever look is showing.
    const int x = kw::core::TruncateToInt(static_cast<float>(pt.X) * frameW / size.X);
    const int y = kw::core::TruncateToInt(static_cast<float>(pt.Y) * frameH / size.Y);
    const kw::graphics::CTexturesAlpha& masks = kw::graphics::CTexturesAlpha::Instance();
    // With masks loaded, an image that has none counts as transparent and its pixels aren't read.
    if (masks.IsLoaded()) return masks.IsOpaque(d, x, y);
    const int frame = d->GetFrameAtTime(img.HasTimer() ? img.GetTime() : 0);
    const uint32_t* pixel = d->GetPixelPtrConst(x, y, frame);
    // The system-memory pixels are fetched on the first query that lacks them; if they are still
    // unavailable the point is a miss.
    if (!pixel) {
        d->AllocPixels();
        d->ReadPixels();
        pixel = d->GetPixelPtrConst(x, y, frame);
    }
    return pixel && (*pixel >> 24) != 0;
}

void CButtonWidget::SetText(const std::u16string& text) {
    if (m_Caption) m_Caption->SetText(text);
}

std::u16string CButtonWidget::GetText() const { return m_Caption ? m_Caption->GetText() : std::u16string(); }

void CButtonWidget::SetStateColor(int state, const CColor& color) {
    if (state >= 0 && state < 4) m_StateColors[state] = color;
}

void CButtonWidget::SetDisabled(bool disabled) {
    const int state = disabled ? kDisabled : kNormal;
    if (state == m_State) return;
    m_State = state;
    if (disabled) {
        // Equal front and back make Update return early, so it leaves the looks and the caption
        // alone.
        m_FadeFront = m_FadeBack;
        for (int k = 0; k < 4; ++k)
            if (m_StateImages[k]) {
                if (k == kDisabled) m_StateImages[k]->RemoveFlags(kWidgetHidden);
                else m_StateImages[k]->AddFlags(kWidgetHidden);
            }
        if (m_StateImages[kDisabled]) {
            CColor c = m_StateImages[kDisabled]->GetColor();
            c.A = 255;
            m_StateImages[kDisabled]->SetColor(c);
        }
        if (m_Caption) m_Caption->SetColor(m_StateColors[kDisabled]);
    } else {
        SetFadeStates(kNormal, kOver);
        // SetFadeStates heads for the over look; this turns it to normal.
        SetFadeDirection(+1);
    }
}

void CButtonWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("button_template"), CFixedString("id"), node.GetAttribute(CFixedString("button_template")));
    ReadInt(*tpl, "tile_step_x", m_TileStepX);
    ReadInt(*tpl, "tile_step_y", m_TileStepY);
    ReadFloat(*tpl, "image_fade_time", m_ImageFadeTime);
    tpl->QueryFixedString(CFixedString("sound_on_press"), m_SoundOnPress);
    tpl->QueryFixedString(CFixedString("sound_on_over"), m_SoundOnOver);
    tpl->QueryFixedString(CFixedString("sound_on_disabled_press"), m_SoundOnDisabledPress);
    if (tpl->HasAttribute(CFixedString("states_mask")))
        SetStatesMask(tpl->GetAttribute(CFixedString("states_mask")).c_str());
    const CImageInstance image(tpl->GetAttribute(CFixedString("image")).c_str());
    BuildStateImages(image);
    if (!tpl->GetAttribute(CFixedString("label_template")).empty()) {
        if (m_Caption) {
            m_Caption->ClearParent();
            m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(m_Caption.get())),
                             m_Children.end());
        }
        m_Caption = new CLabelWidget();
        m_Caption->LoadFromSettings(*tpl, templates);
        m_Caption->SetAnchors(kAnchorAll);
        m_Caption->SetText(ReadWText(node, "text"));
        const CVector2 p = m_Caption->GetPreferredSize();
        m_Caption->SetSize(p.X, p.Y);
    }
    const CVector2 preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    if (m_Caption) {
        // Uses m_Size rather than preferred, since tile rounding in SetSize may have enlarged the
        // button.
        m_Caption->SetSize(m_Size.X, m_Size.Y);
        AddChild(m_Caption);
    }
    static const char* const kColorKeys[4] = {"color_normal", "color_over", "color_pressed", "color_disabled"};
    for (int k = 0; k < 4; ++k) tpl->QueryColor(CFixedString(kColorKeys[k]), m_StateColors[k]);
    SetFadeStates(kNormal, kOver);
    SetFadeDirection(+1);
    // Has to follow SetFadeStates, which would show the normal and over looks again.
    SetDisabled(node.GetBool(CFixedString("disabled")));
    tpl->QueryBool(CFixedString("use_alpha"), m_UseAlpha);
    // Read after the template so the button's own value wins.
    node.QueryBool(CFixedString("use_alpha"), m_UseAlpha);
    // Comes last, so what the base class reads from the node is applied over the values from the
    // template.
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
