/*
 * Implements the drawable layers of a clip: images, particle systems, nested clips and text.
 * CreateClipLayer makes an empty layer for an element kind, Load fills it from the declaration,
 * and the owning clip then updates and draws it. Each layer keeps its placement in the form its
 * content needs: a cached quad for images, a drawn size for nested clips, emission and emitter
 * values for particles, and bounds mapped onto a quad for text. Setters convert the common
 * position, angle and quad into that form, so the order of calls in the Load methods matters.
 */
#include "anim/clips/ClipLayers.h"

#include "core/Log.h"
#include "core/StringTable.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "graphics/TextureManager.h"

#include <cmath>

namespace kw::misc::anim {

using kw::core::CLog;
using kw::core::CRect;
using kw::core::Matrix3;
using kw::core::CTimeManager;
using kw::graphics::CRenderer;
using kw::graphics::CTextureManager;

const char* const CImageObject::TypeName = "image";
const char* const CClipViewObject::TypeName = "clip";
const char* const CParticleObject::TypeName = "particle";
const char* const CTextObject::TypeName = "text";

namespace {
// Treats points less than 0.1 apart on both axes as equal. Setters compare with the stored value,
// so slow motion isn't lost: going from 0 to 0.06 is ignored, but 0.12 is then taken.
bool Near(const CVector2& a, const CVector2& b) { return std::fabs(a.X - b.X) < 0.1f && std::fabs(a.Y - b.Y) < 0.1f; }
}  // namespace

// --- Image layer ------------------------------------------------------------

CImageObject::CImageObject(const char* imageName) {
    // CreateClipLayer passes an empty name; no image is looked up then, and ResetQuad leaves the
    // quad alone.
    if (imageName && *imageName) m_Image = CTextureManager::Instance().GetImage(imageName);
    ResetQuad();
}

const CFixedString& CImageObject::GetResourceName() const {
    if (m_Image && m_Image->GetDeclaration()) return m_Image->GetDeclaration()->name;
    return EmptyName();
}

// Runs on whatever the play state is; only Play sets the time back to 0.
void CImageObject::Update() { m_FrameTime += CTimeManager::Instance().GetFrameDelta(); }

void CImageObject::SetQuad(const CQuad& quad) {
    // An unchanged quad keeps the cached drawn quad valid, which saves rebuilding it for a still
    // layer.
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) same = Near(quad.Corners[i], m_Placement.quad.Corners[i]);
    if (same) return;
    m_Placement.quad = quad;
    m_Dirty = true;
}

void CImageObject::ResetQuad() {
    if (!m_Image) return;
    float w = m_Image->GetWidth(), h = m_Image->GetHeight();
    // Centres the image on the layer position: 64 x 32 gives corners from (-32, -16) to (32, 16).
    SetQuad(CQuad::FromRect(-w / 2, -h / 2, w, h));
}

void CImageObject::SetAngle(float radians) {
    if (std::fabs(radians - m_Placement.angle) <= 0.001f) return;
    m_Placement.angle = radians;
    m_Dirty = true;
}

void CImageObject::SetFlip(int32_t bits) {
    uint8_t flip = static_cast<uint8_t>(bits);
    if (flip == m_Flip) return;
    m_Flip = flip;
    m_Dirty = true;
}

void CImageObject::SetPosition(const CVector2& point) {
    if (Near(point, m_Placement.position)) return;
    m_Placement.position = point;
    m_Dirty = true;
}

void CImageObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    m_Image = element ? CTextureManager::Instance().GetImage(element->resource) : nullptr;
    CClipObject::Load(element, paths);
    // Raised without a test, since the setters skip values close to the old ones and might leave
    // the cache standing.
    m_Dirty = true;
}

void CImageObject::Play() {
    CClipObject::Play();
    m_FrameTime = 0;
}

const CQuad& CImageObject::GetDrawnQuad() {
    if (m_Dirty) {
        CQuad q = m_Placement.GetQuad();
        // Mirrors by exchanging corners, so the texture coordinates need no change. Bit 1 swaps
        // top with bottom and bit 0 left with right; both together exchange opposite corners,
        // which is a half turn.
        if (m_Flip & 2) std::swap(q.Corners[0], q.Corners[3]), std::swap(q.Corners[1], q.Corners[2]);
        if (m_Flip & 1) std::swap(q.Corners[0], q.Corners[1]), std::swap(q.Corners[3], q.Corners[2]);
        m_DrawnQuad = q;
        m_Dirty = false;
    }
    return m_DrawnQuad;
}

void CImageObject::Draw(CRenderer& renderer) {
    if (!IsVisible() || !m_Image) return;
    const CQuad& quad = GetDrawnQuad();
    if (m_Additive) {
        renderer.PushBlendMode();
        renderer.SetBlendMode(kw::graphics::BlendAdditive);
    }
    // An animated image picks its frame from the layer's running time; a still one draws its fixed
    // texture area.
    if (m_Image->IsAnimated()) renderer.DrawImageQuad(m_Image, quad, m_Image->GetFrameAtTime(m_FrameTime), m_Color);
    else renderer.DrawImageQuadUV(m_Image, quad, m_Image->GetUV(), m_Color);
    if (m_Additive) renderer.PopBlendMode();
}

// --- Clip-view layer --------------------------------------------------------

CClipViewObject::CClipViewObject(const CFixedString& clipName) { SetClip(clipName); }

void CClipViewObject::SetClip(const CFixedString& name) {
    m_ClipName = name;
    // Loading with reset drops the nested clip's earlier position, size, angle, colour, flips and
    // mute state.
    m_Clip.Load(name, true);
}

void CClipViewObject::Draw(CRenderer& renderer) {
    if (IsVisible()) m_Clip.Draw(renderer);
}

void CClipViewObject::SetQuad(const CQuad& quad) {
    // Only the extent of the diagonal counts; where the quad lies and which way it runs are
    // dropped. Corners (0, 0) and (100, 40) give a size of 100 x 40, which GetQuad returns
    // centred, from (-50, -20) to (50, 20).
    CVector2 d = quad.Corners[2] - quad.Corners[0];
    m_Clip.SetSize({std::fabs(d.X), std::fabs(d.Y)});
}

CQuad CClipViewObject::GetQuad() const {
    CVector2 s = m_Clip.GetDrawnSize();
    return CQuad::FromRect(-s.X / 2, -s.Y / 2, s.X, s.Y);
}

void CClipViewObject::ResetQuad() {
    // Uses the declared bounds rather than the drawn size, which brings the nested clip back to a
    // scale of 1.
    CVector2 b = m_Clip.GetSize();
    SetQuad(CQuad::FromRect(-b.X / 2, -b.Y / 2, b.X, b.Y));
}

void CClipViewObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    // Comes before the base Load because it resets the nested clip and would wipe any placement
    // put there earlier. A null element keeps the current clip.
    if (element) SetClip(element->resource);
    CClipObject::Load(element, paths);
}

void CClipViewObject::SetMuted(bool muted) {
    CClipObject::SetMuted(muted);
    m_Clip.SetMuted(muted);
}
void CClipViewObject::StopSounds() {
    CClipObject::StopSounds();
    m_Clip.StopSounds();
}
void CClipViewObject::JumpTo(int32_t ms, bool evaluate, const ClipTransform& transform) {
    // The base goes first: the nested clip builds its own transform from the placement it has at
    // the moment of its jump. Both run on the same clock value.
    CClipObject::JumpTo(ms, evaluate, transform);
    m_Clip.JumpTo(ms);
}
void CClipViewObject::SeekTo(int32_t ms, bool evaluate, const ClipTransform& transform) {
    CClipObject::SeekTo(ms, evaluate, transform);
    m_Clip.SeekTo(ms);
}
void CClipViewObject::Play() {
    CClipObject::Play();
    m_Clip.Play();
}
void CClipViewObject::Pause() {
    CClipObject::Pause();
    m_Clip.Pause();
}
void CClipViewObject::Stop() {
    CClipObject::Stop();
    m_Clip.Stop();
}

// --- Particle layer ---------------------------------------------------------

CParticleObject::CParticleObject(const char* declaration)
    : m_System(CTimeManager::Instance().CreateTimer(nullptr)) {
    SetDeclaration(CFixedString(declaration ? declaration : ""));
    SetFixedEmission(true);
}

CVector2 CParticleObject::SizeForScale() const {
    // At least 50 on each side, so a point-like emitter still gives a usable quad and SetQuad
    // never divides by zero. An emitter of 10 x 200 counts as 50 x 200.
    return {std::max(m_BaseEmitterSize.X, 50.0f), std::max(m_BaseEmitterSize.Y, 50.0f)};
}

void CParticleObject::SetDeclaration(const CFixedString& name) {
    m_System.Restart();
    // An empty name loads nothing and only restarts the system already held.
    if (!name.IsEmpty()) m_System.Load(name);
    m_System.Advance(m_AdvanceTime, 20);
    // Kept as the base for SetQuad, which multiplies from these values each time, so repeated
    // resizing doesn't pile up scale on scale.
    m_BaseEmission = m_System.GetEmission();
    m_BaseEmitterSize = m_System.GetEmitterSize();
}

void CParticleObject::SetFixedEmission(bool fixed) {
    m_FixedEmission = fixed;
    // Position, angle and quad each reach the system differently depending on this mode, so all
    // three are applied again after it changes.
    SetPosition(GetPosition());
    m_System.ForgetPreviousPosition();
    SetAngle(GetAngle());
    SetQuad(GetQuad());
}

void CParticleObject::SetScaleWithLayer(bool scale) {
    m_ScaleWithLayer = scale;
    // GetQuad builds the quad from m_Scale and SetQuad recovers the same scale from it; the round
    // trip only sends it through the new mode.
    SetQuad(GetQuad());
}

void CParticleObject::SetSystem(const CParticleSystem& system) {
    m_System = system;
    // Brings the copied system to the layer's current time and not to its start.
    JumpTo(GetLocalTime(), true, ClipTransform::Identity());
}

CQuad CParticleObject::GetQuad() const {
    CVector2 s = SizeForScale();
    CVector2 q(m_Scale.X * s.X, m_Scale.Y * s.Y);
    return CQuad::FromRect(-q.X / 2, -q.Y / 2, q.X, q.Y);
}

void CParticleObject::ResetQuad() {
    m_Scale = {1, 1};
    SetQuad(GetQuad());
}

void CParticleObject::SetQuad(const CQuad& quad) {
    CVector2 d = quad.Corners[2] - quad.Corners[0];
    CVector2 s = SizeForScale();
    m_Scale = {std::fabs(d.X) / s.X, std::fabs(d.Y) / s.Y};
    // Three ways to apply the scale. For a 100 x 100 emitter and a 200 x 100 quad the scale is (2,
    // 1). Without layer scaling, emission doubles and the emitter becomes 200 x 100. With scaling
    // and fixed emission, the system takes the scale and the emitter grows as well. With scaling
    // but no fixed emission, the system keeps its base values and Draw scales the picture.
    if (!m_ScaleWithLayer) {
        m_System.SetEmission(m_BaseEmission * m_Scale.X * m_Scale.Y);
        m_System.SetScale({1, 1});
    } else if (m_FixedEmission) {
        m_System.SetScale(m_Scale);
    } else {
        m_System.SetEmission(m_BaseEmission);
        m_System.SetScale({1, 1});
        m_System.SetEmitterSize(m_BaseEmitterSize);
    }
    if (m_FixedEmission || !m_ScaleWithLayer)
        m_System.SetEmitterSize(m_BaseEmitterSize.X * m_Scale.X, m_BaseEmitterSize.Y * m_Scale.Y);
}

void CParticleObject::SetAngle(float radians) {
    m_Angle = radians;
    // Without fixed emission the system stays unturned and Draw applies m_Angle in its matrix;
    // turning both would double the angle.
    m_System.SetAngle(m_FixedEmission ? radians : 0.0f);
}

void CParticleObject::SetAdditive(bool additive) {
    uint32_t flags = m_System.GetFlags();
    // The additive state lives in the system's flags, since the system does its own drawing.
    m_System.SetFlags(additive ? flags | kParticleAdditive : flags & ~kParticleAdditive);
}

void CParticleObject::SetControlFlags(int32_t bits) {
    // The bits act only while the layer plays; in other states a paused system is simply released.
    if (GetState() != Playing) {
        if (m_System.IsPaused()) m_System.SetPaused(false);
    } else {
        // Bit 0 releases a paused system, bit 1 restarts a running one, and bit 2 restarts it and
        // holds it paused. They are tested in this order against the live state, so bits 0 and 2
        // together on a paused system first release it and then leave it reset and paused again.
        if ((bits & 1) && m_System.IsPaused()) {
            m_System.SetPaused(false);
            m_System.Advance(m_AdvanceTime, 20);
        }
        if ((bits & 2) && !m_System.IsPaused()) {
            m_System.Restart();
            m_System.Advance(m_AdvanceTime, 20);
        }
        if ((bits & 4) && !m_System.IsPaused()) {
            m_System.Restart();
            m_System.SetPaused(true);
        }
    }
    m_ControlFlags = bits;
}

void CParticleObject::ReloadResources() { m_System.LoadTexture(m_System.GetDeclaration().texId); }

void CParticleObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    if (!element) return CClipObject::Load(element, paths);
    SetDeclaration(element->resource);
    m_AdvanceTime = element->advanceTime;
    // Keeps the advance time between 0 and the maximum; -5 becomes 0. The warning is printed
    // before the value is replaced, so it shows both.
    if (m_AdvanceTime < 0 || m_AdvanceTime > kMaxParticleAdvance) {
        int32_t bounded = m_AdvanceTime < 0 ? 0 : kMaxParticleAdvance;
        CLog::Instance().Print("clips", kw::core::kLogWarning, "particle layer %s: adv_time %i ms taken as %i ms", element->name.c_str(),
                               m_AdvanceTime, bounded);
        m_AdvanceTime = bounded;
    }
    // Both modes are set before the base Load because the position, angle and quad setters branch
    // on them.
    SetFixedEmission(element->fixedEmission != 0);
    SetScaleWithLayer(element->scaleWithLayer != 0);
    CClipObject::Load(element, paths);
}

void CParticleObject::Play() {
    // Only a stopped layer starts its particles afresh; playing on after a pause keeps those
    // already alive.
    if (GetState() == Stopped) {
        m_System.Restart();
        bool waits = false;
        for (int i = 0; i < GetKeypointCount(); ++i) waits |= (m_Keypoints[i].controlFlags & 1) != 0;
        // If any keypoint carries control bit 0, the system is held paused until SetControlFlags
        // receives that bit. Otherwise it starts at once, moved on by the advance time.
        if (waits) {
            if (!m_System.IsPaused()) m_System.SetPaused(true);
        } else {
            if (m_System.IsPaused()) m_System.SetPaused(false);
            m_System.Advance(m_AdvanceTime, 20);
        }
    }
    // Comes last, because the test above needs the state from before playing.
    CClipObject::Play();
}

void CParticleObject::SetPosition(const CVector2& point) {
    m_Position = point;
    // Without fixed emission the system stays where it is, and Draw moves its picture to
    // m_Position.
    if (m_FixedEmission) m_System.MoveTo(point);
}

void CParticleObject::Draw(CRenderer& renderer) {
    if (!IsVisible() || m_Color.A == 0) return;
    const bool tinted = !m_Color.IsWhite();
    if (tinted) {
        renderer.PushColor();
        renderer.SetColor(renderer.GetColor() * m_Color);
    }
    bool transformed = false;
    // A system with fixed emission already sits at the layer position and needs a matrix only when
    // mirrored.
    if (!m_FixedEmission || (m_Flip & 3)) {
        CVector2 e = m_System.GetPosition();
        float fx = (m_Flip & 1) ? -1.0f : 1.0f, fy = (m_Flip & 2) ? -1.0f : 1.0f;
        // Moves the system to the origin, so that turning and mirroring happen about it, and then
        // to the layer position. With fixed emission at (300, 200) and flip bit 0, a particle at
        // (310, 200) goes to (10, 0), (-10, 0) and ends at (290, 200).
        Matrix3 m = Matrix3::MakeTranslation(-e.X, -e.Y);
        if (m_FixedEmission) {
            m = m * Matrix3::MakeScale(fx, fy);
        } else {
            m = m * Matrix3::MakeRotation(GetAngle());
            if (m_ScaleWithLayer) m = m * Matrix3::MakeScale(fx * m_Scale.X, fy * m_Scale.Y);
        }
        m = m * Matrix3::MakeTranslation(m_Position.X, m_Position.Y);
        renderer.PushTransform();
        renderer.MultiplyTransform(m);
        transformed = true;
    }
    m_System.Draw(renderer);
    if (tinted) renderer.PopColor();
    if (transformed) renderer.PopTransform();
}

// --- Text layer -------------------------------------------------------------

namespace {
kw::graphics::CTextRender& SharedTextRender() {
    // One renderer serves all text layers. It is created on first use and never destroyed, so it
    // stays usable during shutdown.
    static auto* render = new kw::graphics::CTextRender();
    return *render;
}
// 2.5 becomes 3 and -2.5 becomes -3.
int RoundHalfAway(float v) { return kw::core::TruncateToInt(v > 0 ? v + 0.5f : v - 0.5f); }
}  // namespace

uint32_t CTextObject::GetRenderFlags() const {
    // Pairs of layer bit and renderer bit: 0x1001 becomes 0x20 | 0x8 = 0x28, and bits not listed
    // are dropped. Layout and Draw both use the result, so text is measured with the same flags it
    // is drawn with.
    static const uint32_t kMap[][2] = {{0x1, 0x20},  {0x2, 0x40},   {0x4, 0x80},  {0x8, 0x100},
                                       {0x10, 0x200}, {0x20, 0x400}, {0x1000, 0x8}};
    uint32_t out = 0;
    for (const auto& m : kMap)
        if (m_TextFlags & m[0]) out |= m[1];
    return out;
}

void CTextObject::SetFontByName(const CFixedString& name) {
    kw::graphics::CFont* font = kw::core::CFontManager::Instance().FindFont(name.c_str());
    // An unknown font name keeps the font set before.
    if (font) m_Font = font;
}

const CFixedString& CTextObject::GetFontName() const { return m_Font ? m_Font->GetName() : EmptyName(); }

const CFixedString& CTextObject::GetBackgroundImageName() const {
    if (m_Background && m_Background->GetDeclaration()) return m_Background->GetDeclaration()->name;
    return EmptyName();
}

void CTextObject::SetBackgroundImageByName(const CFixedString& name) {
    // An empty name removes the background.
    m_Background = name.IsEmpty() ? nullptr : CTextureManager::Instance().GetImage(name);
}

void CTextObject::SetTextId(const char* textId) {
    // The id is kept beside the expanded text; SetText clears it, because its text comes from no
    // id.
    m_TextId = textId ? textId : "";
    m_Text = kw::core::StringTable::Instance().ExpandNarrow(m_TextId);
    Layout();
}

void CTextObject::SetText(const std::u16string& text) {
    m_TextId.clear();
    m_Text = kw::core::StringTable::Instance().Expand(text);
    Layout();
}

void CTextObject::ResetQuad() {
    CVector2 size = m_Placement.quad.Corners[2] - m_Placement.quad.Corners[0];
    // A quad with no width or height can't be scaled to the bounds, as the factor would divide by
    // zero.
    if (std::fabs(size.X) < 0.001f || std::fabs(size.Y) < 0.001f) return;
    // Makes the quad as large as the bounds: 200 x 50 with bounds of 100 x 50 gives factors of 0.5
    // and 1.
    LayerPlacement::ScaleAroundAnchor(m_Placement, m_Bounds.Width / size.X, m_Bounds.Height / size.Y, m_TextFlags);
}

void CTextObject::Layout() {
    if (!m_Font) return;
    kw::graphics::CTextRender& render = SharedTextRender();
    CRect r(RoundHalfAway(m_Bounds.X), RoundHalfAway(m_Bounds.Y), RoundHalfAway(m_Bounds.Width),
            RoundHalfAway(m_Bounds.Height));
    const int length = static_cast<int>(m_Text.size());
    float w = 0, h = 0;
    // With this flag the width stays that of the bounds, and the height reaches to the bottom of
    // the last character's cell. Without it, both come from the measured text. If measuring fails,
    // the bounds stay as they are.
    if (m_TextFlags & 0x1000) {
        CRect cell(r.X, r.Y, 0, 0);
        if (length > 0 && !render.GetCharPosition(m_Font, m_Text.c_str(), r, GetRenderFlags(), length, length - 1, cell))
            return;
        w = static_cast<float>(r.Width);
        h = static_cast<float>(cell.Y + cell.Height);
    } else {
        kw::core::CPoint size;
        if (!render.GetTextSize(m_Font, m_Text.c_str(), r, GetRenderFlags(), length, size)) return;
        w = static_cast<float>(size.X);
        h = static_cast<float>(size.Y);
    }
    // The bounds can grow here but never shrink: text of 140 x 18 in bounds of 100 x 20 gives 140
    // x 20.
    w = std::max(w, static_cast<float>(r.Width));
    h = std::max(h, static_cast<float>(r.Height));
    SetBounds(CRectF(0, 0, w, h), true);
}

void CTextObject::SetBounds(const CRectF& bounds, bool rescale) {
    // Scales the quad along with the bounds, so the size of the letters on screen stays the same.
    // Bounds going from 100 to 140 wide take a 200-wide quad to 280, which is a factor of 2 before
    // and after. Old bounds with an empty side give no ratio, so the new ones are just stored.
    if (rescale && std::fabs(m_Bounds.Width) > 0.001f && std::fabs(m_Bounds.Height) > 0.001f) {
        float sx = bounds.Width / m_Bounds.Width, sy = bounds.Height / m_Bounds.Height;
        LayerPlacement::ScaleAroundAnchor(m_Placement, sx, sy, m_TextFlags);
        // The keypoints need the same scaling or playback would bring back the old size. The layer
        // gets its own list first, because declaration records are shared and must not change.
        MakeOwnKeypoints();
        for (ClipKeypoint& k : m_OwnCopy) {
            LayerPlacement p;
            p.position = k.position;
            p.quad = k.quad;
            p.angle = k.angle;
            LayerPlacement::ScaleAroundAnchor(p, sx, sy, m_TextFlags);
            k.position = p.position;
            k.quad = p.quad;
        }
    }
    m_Bounds = bounds;
}

void CTextObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    if (!element) return CClipObject::Load(element, paths);
    SetFontByName(element->resource);
    // Set before the bounds, because scaling them passes these flags on to find the anchor.
    SetTextFlags(static_cast<uint32_t>(element->textFlags));
    SetBounds(CRectF(element->textBounds[0], element->textBounds[1], element->textBounds[2], element->textBounds[3]),
              true);
    SetBackgroundImageByName(element->background);
    SetBackgroundColor(element->backgroundColor);
    SetInsets(CRectF(element->insets[0], element->insets[1], element->insets[2], element->insets[3]));
    CClipObject::Load(element, paths);
    // Comes last: its Layout may widen the bounds and scale placement and keypoints with them,
    // which has to happen to this element's values and not to those the layer held before.
    SetTextId(element->text.c_str());
}

void CTextObject::Draw(CRenderer& renderer) {
    if (!IsVisible()) return;
    // Empty bounds have no scale into the quad: nothing to draw.
    if (std::fabs(m_Bounds.Width) < 0.001f || std::fabs(m_Bounds.Height) < 0.001f) return;
    renderer.PushTransform();
    CVector2 size = m_Placement.quad.Corners[2] - m_Placement.quad.Corners[0];
    if (m_Additive) renderer.SetBlendMode(kw::graphics::BlendAdditive);
    // Maps the bounds to the quad's size, mirrors, moves to the quad's first corner, then turns
    // and moves to the layer position.
    Matrix3 m = Matrix3::MakeScale(size.X / m_Bounds.Width, size.Y / m_Bounds.Height);
    // Mirroring sends the text to negative coordinates, and the shift by the quad's size brings it
    // back: at 200 wide, x = 0 lands on 200 and x = 200 on 0.
    if (m_Flip & 1) m = m * Matrix3::MakeScale(-1, 1) * Matrix3::MakeTranslation(size.X, 0);
    if (m_Flip & 2) m = m * Matrix3::MakeScale(1, -1) * Matrix3::MakeTranslation(0, size.Y);
    m = m * Matrix3::MakeTranslation(m_Placement.quad.Corners[0].X, m_Placement.quad.Corners[0].Y) *
        Matrix3::MakeRotation(m_Placement.angle) *
        Matrix3::MakeTranslation(m_Placement.position.X, m_Placement.position.Y);
    renderer.MultiplyTransform(m);
    if (m_Background) {
        renderer.PushColor();
        renderer.SetColor(renderer.GetColor() * m_BackgroundColor);
        // Insets push the background outwards on each side: bounds (0, 0, 100, 20) with insets 4,
        // 2, 4, 2 give (-4, -2, 108, 24).
        CRectF r(m_Bounds.X - m_Insets.X, m_Bounds.Y - m_Insets.Y, m_Bounds.Width + m_Insets.X + m_Insets.Width,
                 m_Bounds.Height + m_Insets.Y + m_Insets.Height);
        renderer.DrawImageNineSliceUV(m_Background, r, m_Background->GetUV(), CColor());
        renderer.PopColor();
    }
    if (m_Font && !m_Text.empty()) {
        CColor none = CColor::FromRgba(0, 0, 0, 0);
        SharedTextRender().RenderText(renderer, renderer.GetStateStack(), m_Font, m_Text.c_str(),
                                      CRect::FromRectF(m_Bounds), GetRenderFlags(), static_cast<int>(m_Text.size()),
                                      m_Color, none, none, none, -1, -1);
    }
    renderer.PopTransform();
}

// Image and particle layers start with an empty name and get their resource in Load. Paths and
// unknown kinds give null, which CClip::Load takes as "no layer".
std::unique_ptr<CClipObject> CreateClipLayer(uint32_t kind) {
    switch (kind) {
    case KindImage: return std::make_unique<CImageObject>("");
    case KindParticle: return std::make_unique<CParticleObject>("");
    case KindClip: return std::make_unique<CClipViewObject>();
    case KindText: return std::make_unique<CTextObject>();
    default: return nullptr;
    }
}

}  // namespace kw::misc::anim
