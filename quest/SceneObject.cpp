/*
 * Loads the kinds of scene object from their data records and gives them updating, drawing, hit
 * testing and saving. A hit test takes the point back into the object's own space: relative to the
 * centre, rotated back, shifted to the corner and scaled to the picture's pixels. Saved data
 * starts with the guid and a flag word, in which clips and videos also keep whether they play;
 * loading refuses a foreign guid. Groups pass their work on to their children, which they create
 * through the scene host, so groups can nest.
 */
#include "quest/SceneObject.h"

#include "anim/clips/ClipLayers.h"
#include "anim/clips/ClipObject.h"
#include "core/Log.h"
#include "core/TimeManager.h"
#include "graphics/TextureManager.h"
#include "graphics/TexturesAlpha.h"
#include "graphics/TextureSurface.h"

#include <cmath>

namespace qe {

using kw::core::CRectF;
using kw::core::Matrix3;
using kw::graphics::CDrawableImage;

namespace {

// Lies above the 16 object flags, so both fit in one saved word.
constexpr int32_t kPlayingBit = 0x40000000;

// Smaller angles count as none, which lets drawing and hit testing take the path without a
// rotation.
bool Rotated(float angle) { return angle > kAngleTolerance || angle < -kAngleTolerance; }

CVector2 Rotate(CVector2 v, float angle) {
    // The negated angle undoes a rotation: (1, 0) turned by a quarter becomes (0, -1).
    float c = std::cos(-angle), s = std::sin(-angle);
    return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

// Inside [0, w) × [0, h); false for NaN.
bool InBox(const CVector2& v, float w, float h) { return v.X >= 0 && v.Y >= 0 && v.X < w && v.Y < h; }

bool Finite(const CVector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// A 16-bit channel from a float, saturated.
int16_t Channel(float v) {
    // The negated comparison also catches NaN, which gives 0. Values beyond the range are held at
    // its ends, since converting them directly would be undefined.
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    if (v > 32767.0f) return 32767;
    return int16_t(v);
}

void DrawTransformed(CRenderer& renderer, const Matrix3& m) {
    // Leaves the transform pushed; the caller must pop it after drawing.
    renderer.PushTransform();
    renderer.MultiplyTransform(m);
}

}  // namespace

// ---------------------------------------------------------------- base

void CSceneObject::LoadRecord(const CRecordRef& record) {
    // Kept beyond loading because GetHint reads the hint text from it on demand.
    m_Record = record;
    m_Name = record.Name(object::kId);
    m_Guid = record.U64(object::kGuid);
    // Only the low 16 bits are kept, which leaves the upper half of the saved word free for other
    // state.
    m_Flags = uint16_t(record.I32(object::kFlags) & 0xFFFF);
}

CFixedString CSceneObject::GetFullName() const {
    // Gives "scene/object", the form CQuestWorld::FindObject takes. Without a scene the result
    // begins with the slash.
    CFixedString full = m_Scene ? m_Scene->GetName() : CFixedString();
    full.Append("/");
    full.Append(m_Name);
    return full;
}

const char* CSceneObject::GetHint() const {
    // Callers must tell two cases apart: an object without a record answers with an empty text, a
    // record without a hint answers null.
    if (!m_Record) return "";
    uint16_t length = m_Record.U16(object::kHintLength);
    if (length == 0) return nullptr;
    // The block ends with a zero (checked when the image was loaded).
    return reinterpret_cast<const char*>(m_Record.Bytes(object::kHeadSize, length));
}

void CSceneObject::SaveBase(CSaveWriter& writer, int32_t extra) const {
    writer.WriteInt64(int64_t(m_Guid));
    // The extra bits must stay above the low 16, or loading would take them for object flags.
    writer.WriteInt(int32_t(m_Flags) | extra);
}

bool CSceneObject::LoadBase(CSaveReader& reader, int32_t& word) const {
    Guid guid = Guid(reader.ReadInt64());
    word = reader.ReadInt();
    // The word is handed back without touching the object, so a caller that stops on false keeps
    // its former flags.
    return reader.Ok() && guid == m_Guid;
}

void CSceneObject::Save(CSaveWriter& writer) const { SaveBase(writer, 0); }

bool CSceneObject::Load(CSaveReader& reader) {
    int32_t word = 0;
    if (!LoadBase(reader, word)) return false;
    m_Flags = uint16_t(word & 0xFFFF);
    return true;
}

void CSceneObject::DrawModulated(CRenderer& renderer) {
    renderer.PushColor();
    // A fade of -1 or less means no fading. Otherwise the alpha becomes the fade times 255, so 0.5
    // gives 127, and multiplies the colour in force. As a group draws its children through this
    // method too, its fade carries over to them, and the pop ends it after the object.
    if (m_Fade > -1.0f) {
        CColor fade;
        fade.A = Channel(m_Fade * 255.0f);
        renderer.SetColor(renderer.GetColor() * fade);
    }
    Draw(renderer);
    renderer.PopColor();
}

bool ImagePixelOpaque(CDrawableImage* image, int x, int y, int frame) {
    if (!image) return false;
    auto& masks = kw::graphics::CTexturesAlpha::Instance();
    // Once the alpha masks are loaded they alone decide, and the frame plays no part.
    if (masks.IsLoaded()) return masks.IsOpaque(image, x, y);
    // Without masks the picture's own pixels are read. If the surface holds none, they are fetched
    // once and the pixel is looked up again; one that still cannot be reached counts as
    // transparent.
    const uint32_t* pixel = image->GetPixelPtr(x, y, frame);
    if (!pixel && image->GetSurface() && !image->GetSurface()->GetPixels()) {
        // One copy per surface, kept for later tests.
        image->AllocPixels();
        image->ReadPixels();
        pixel = image->GetPixelPtr(x, y, frame);
    }
    // The top byte is the alpha, and even the faintest nonzero value counts as a hit.
    return pixel && (*pixel >> 24) != 0;
}

// ---------------------------------------------------------------- image

void CImageObject::LoadRecord(const CRecordRef& record) {
    CSceneObject::LoadRecord(record);
    CRecordRef part = ObjectPart(record);
    m_Position = part.Vec(imagepart::kOffset);
    m_Size = part.Vec(imagepart::kSize);
    m_Angle = part.F32(imagepart::kAngle);
    m_Color = part.Color(imagepart::kColor);
    // Bit 1 mirrors horizontally and bit 2 vertically, as Draw tests them.
    m_Flips = uint8_t((part.U8(imagepart::kFlipH) ? 1 : 0) | (part.U8(imagepart::kFlipV) ? 2 : 0));
    CFixedString name = part.Name(imagepart::kName);
    // An image object may have no picture; Update, Draw and HitTest then do nothing.
    m_Image = name.IsEmpty() ? nullptr : kw::graphics::CTextureManager::Instance().GetImage(name);
}

void CImageObject::ReplaceImage(const char* name) {
    m_Image = name && *name ? kw::graphics::CTextureManager::Instance().GetImage(name) : nullptr;
}

// The frame itself is not stored: the time is moved to the frame's start, and CurrentFrame derives
// the frame from it.
void CImageObject::JumpToFrame(int frame) { m_AnimTime = m_Image ? m_Image->GetFrameStartTime(frame) : 0; }

void CImageObject::Update() {
    if (!m_Image || !m_Image->IsAnimated() || m_Stopped) return;
    const IObjectWorld* world = m_Scene ? m_Scene->GetObjectWorld() : nullptr;
    // Time comes from the world's time group, so without a world or group the animation stands
    // still.
    int32_t delta = world && world->GetTimeGroup() ? world->GetTimeGroup()->GetDelta() : 0;
    // The rate scales the time step, and the fraction is dropped: a step of 15 at rate 0.5 adds 7.
    m_AnimTime += int32_t(float(delta) * m_Rate);
}

int CImageObject::CurrentFrame() const {
    // -1 stands for a picture without animation.
    return m_Image && m_Image->IsAnimated() ? m_Image->GetFrameAtTime(m_AnimTime) : -1;
}

int32_t CImageObject::GetAnimationLength() const {
    // Written as a negation so that a NaN rate is refused along with zero and negative ones,
    // before the division. A duration of 1000 at rate 2 gives 500.
    if (!m_Image || !(m_Rate > 0.0f)) return 0;
    return int32_t(float(m_Image->GetTotalDuration()) / m_Rate);
}

void CImageObject::Draw(CRenderer& renderer) {
    if (!m_Image) return;
    int frame = CurrentFrame();
    // The common case needs no matrix; the position is the centre, so half the size is taken off
    // for the corner.
    if (m_Flips == 0 && !Rotated(m_Angle)) {
        renderer.DrawImageRect(m_Image, CRectF(m_Position.X - m_Size.X / 2, m_Position.Y - m_Size.Y / 2, m_Size.X, m_Size.Y),
                               frame, m_Color);
        return;
    }
    // Mirror first, then rotate, then move. The rectangle drawn below is centred on the origin, so
    // mirroring and rotation act about the picture's centre.
    Matrix3 m = Matrix3::MakeScale(m_Flips & 1 ? -1.0f : 1.0f, m_Flips & 2 ? -1.0f : 1.0f)
                    .Multiply(Matrix3::MakeRotation(m_Angle))
                    .Multiply(Matrix3::MakeTranslation(m_Position.X, m_Position.Y));
    DrawTransformed(renderer, m);
    renderer.DrawImageRect(m_Image, CRectF(-m_Size.X / 2, -m_Size.Y / 2, m_Size.X, m_Size.Y), frame, m_Color);
    renderer.PopTransform();
}

bool CImageObject::HitTest(const CPoint& point) {
    if (!m_Image) return false;
    // A picture of no area, or of a size or place that is not a number,
    // covers no point.
    if (!Finite(m_Size) || m_Size.X == 0 || m_Size.Y == 0 || !Finite(m_Position) || !std::isfinite(m_Angle)) return false;
    // For a 200 by 100 picture drawn at 100 by 50 around (300, 200), the point (325, 210) becomes
    // (25, 10), then (75, 35) from the corner, and after scaling pixel (150, 70).
    CVector2 v{float(point.X) - m_Position.X, float(point.Y) - m_Position.Y};
    if (Rotated(m_Angle)) v = Rotate(v, m_Angle);
    v += m_Size * 0.5f;
    float W = m_Image->GetWidth(), H = m_Image->GetHeight();
    // Sizes are compared as whole numbers, so a difference in the fraction alone causes no
    // scaling.
    if (int(m_Size.X) != int(W) || int(m_Size.Y) != int(H)) {
        v.X *= W / m_Size.X;
        v.Y *= H / m_Size.Y;
    }
    // Must come before the conversion to int below, which then gets coordinates inside the picture
    // and no NaN.
    if (!InBox(v, W, H)) return false;
    return ImagePixelOpaque(m_Image, int(v.X), int(v.Y), CurrentFrame());
}

// ---------------------------------------------------------------- clip

void CClipObject::LoadRecord(const CRecordRef& record) {
    CSceneObject::LoadRecord(record);
    CRecordRef part = ObjectPart(record);
    m_Clip.Load(part.Name(clippart::kName), true);
    // The assignment also clears kPrepared, so a freshly loaded clip is prepared again at its next
    // use.
    m_ClipFlags = uint8_t((part.U8(clippart::kUseAlpha) ? kUseAlpha : 0) | (part.U8(clippart::kPlaying) ? kPlaying : 0));
    m_Clip.SetColor(part.Color(clippart::kColor));
    m_Clip.SetPosition(part.Vec(clippart::kOffset));
    m_Clip.SetSize(part.Vec(clippart::kSize));
    m_Clip.SetAngle(part.F32(clippart::kAngle));
    if (part.U8(clippart::kFlipH)) m_Clip.AddFlags(1);
    if (part.U8(clippart::kFlipV)) m_Clip.AddFlags(2);
}

int32_t CClipObject::GetLongestOnceDuration() const {
    // The -1 stays when no layer plays once, and Prepare then does not seek.
    int32_t longest = -1;
    for (const auto& layer : m_Clip.GetLayers())
        if (layer->GetMode() == kw::misc::anim::CClipObject::Once) longest = std::max(longest, layer->GetDuration());
    return longest;
}

// Puts the clip into its starting state at its first use. A stopped clip stands at time 0. A
// playing one is moved to the end of its longest play-once layer, as if it had been running for a
// while: with such layers of 500 and 1200 it goes to 1200.
void CClipObject::Prepare() {
    m_ClipFlags |= kPrepared;
    bool muted = m_Clip.IsMuted();
    // Muted during the jump, so sounds in the skipped stretch are not heard. They are stopped
    // before the former mute state returns, or they could become audible then.
    m_Clip.SetMuted(true);
    m_Clip.JumpTo(0);
    if (m_ClipFlags & kPlaying) {
        int32_t longest = GetLongestOnceDuration();
        if (longest > 0) m_Clip.SeekTo(longest);
    }
    m_Clip.StopSounds();
    m_Clip.SetMuted(muted);
}

void CClipObject::Play() {
    m_ClipFlags |= kPlaying;
    // Stopping and going back to 0 first makes a clip that is already playing start over.
    m_Clip.Stop();
    m_Clip.JumpTo(0);
    m_Clip.Play();
}

void CClipObject::Stop() {
    m_ClipFlags &= uint8_t(~kPlaying);
    m_Clip.Stop();
}

void CClipObject::Update() {
    // A stopped clip is prepared too, so that it shows its first moment, but its time does not
    // advance.
    if (!(m_ClipFlags & kPrepared)) Prepare();
    if (m_ClipFlags & kPlaying) m_Clip.Update();
}

void CClipObject::Draw(CRenderer& renderer) {
    if (!(m_ClipFlags & kPrepared)) Prepare();
    m_Clip.Draw(renderer);
}

void CClipObject::Save(CSaveWriter& writer) const { SaveBase(writer, IsPlaying() ? kPlayingBit : 0); }

bool CClipObject::Load(CSaveReader& reader) {
    int32_t word = 0;
    if (!LoadBase(reader, word)) return false;
    // The mask removes the playing bit, which goes into the clip flags below.
    m_Flags = uint16_t(word & 0xFFFF);
    if (word & kPlayingBit) m_ClipFlags |= kPlaying;
    else m_ClipFlags &= uint8_t(~kPlaying);
    // Has to follow the restoring of kPlaying, because Prepare uses that flag to decide whether to
    // seek. A clip that is already prepared keeps its place in time.
    if (!(m_ClipFlags & kPrepared)) Prepare();
    return true;
}

namespace {

namespace anim = kw::misc::anim;

// Whether a point of a clip's bounds space lies on an opaque pixel of one
// of its image layers, nested clips followed.
bool ClipLayersHit(const anim::CClip& clip, CVector2 v, int depth) {
    CVector2 D = clip.GetDrawnSize();
    // A clip drawn at almost no size cannot be hit, and the depth limit ends the recursion through
    // nested clips.
    if (std::fabs(D.X) <= 0.1f || std::fabs(D.Y) <= 0.1f || depth > 16) return false;
    for (const auto& layer : clip.GetLayers()) {
        if (!layer->IsVisible()) continue;
        if (const auto* view = dynamic_cast<const anim::CClipViewObject*>(layer.get())) {
            if (!view->HitTest(v)) continue;
            const anim::CClip& nested = view->GetClip();
            CVector2 ND = nested.GetDrawnSize(), NB = nested.GetSize();
            // Keeps the scaling below from dividing by zero.
            if (ND.X == 0 || ND.Y == 0) continue;
            // Moves the point into the nested clip's own space: relative to its centre, rotated
            // back, scaled from drawn to own size and then shifted to the corner. If a clip 200
            // wide is drawn 100 wide, a point 25 right of the centre becomes 50 and then 150.
            CVector2 u = Rotate(v - nested.GetPosition(), nested.GetAngle());
            u.X *= NB.X / ND.X;
            u.Y *= NB.Y / ND.Y;
            u += NB * 0.5f;
            // A miss in the nested clip does not end the search; later layers may still be hit.
            if (ClipLayersHit(nested, u, depth + 1)) return true;
        } else if (const auto* image = dynamic_cast<const anim::CImageObject*>(layer.get())) {
            if (!image->HitTest(v) || !image->GetImage()) continue;
            kw::core::CQuad q = image->GetQuad();
            // Opposite corners of the quad give the drawn size, and the absolute values keep it
            // positive for a mirrored layer. The check that follows is negated so that NaN is
            // refused too.
            CVector2 s{std::fabs(q[2].X - q[0].X), std::fabs(q[2].Y - q[0].Y)};
            if (!(s.X > 0.1f && s.Y > 0.1f)) continue;
            CDrawableImage* picture = image->GetImage();
            int W = picture->GetWidth(), H = picture->GetHeight();
            CVector2 u = Rotate(v - image->GetPosition(), image->GetAngle());
            u.X *= float(W) / s.X;
            u.Y *= float(H) / s.Y;
            // The half is a whole-number division: a picture 5 wide has its centre at 2.
            u.X += float(W / 2);
            u.Y += float(H / 2);
            if (!InBox(u, float(W), float(H))) continue;
            // The pixel is tested in the frame that the layer shows at present; -1 stands for a
            // still picture.
            int frame = picture->IsAnimated() ? picture->GetFrameAtTime(image->GetFrameTime()) : -1;
            if (ImagePixelOpaque(picture, int(u.X), int(u.Y), frame)) return true;
        }
    }
    return false;
}

}  // namespace

bool CClipObject::HitTest(const CPoint& point) {
    CVector2 D = m_Clip.GetDrawnSize(), B = m_Clip.GetSize();
    // Both sizes must be finite and nonzero, as the drawn size becomes a divisor and the own size
    // bounds the test.
    if (!Finite(D) || !Finite(B) || D.X == 0 || D.Y == 0 || B.X == 0 || B.Y == 0) return false;
    CVector2 v{float(point.X) - m_Clip.GetPosition().X, float(point.Y) - m_Clip.GetPosition().Y};
    if (Rotated(m_Clip.GetAngle())) v = Rotate(v, m_Clip.GetAngle());
    v += D * 0.5f;
    int bx = int(B.X), by = int(B.Y);
    // Scales from drawn to own size: with a clip 50 wide drawn 100 wide, 75 becomes 37.5.
    if (int(D.X) != bx || int(D.Y) != by) {
        v.X *= float(bx) / D.X;
        v.Y *= float(by) / D.Y;
    }
    if (!InBox(v, B.X, B.Y)) return false;
    // Without kUseAlpha the bounding box alone decides.
    if (!(m_ClipFlags & kUseAlpha)) return true;
    // The layers must stand at their starting state before their pixels are tested, even if the
    // clip has been neither updated nor drawn yet.
    if (!(m_ClipFlags & kPrepared)) Prepare();
    return ClipLayersHit(m_Clip, v, 0);
}

// ---------------------------------------------------------------- video

CVideoObject::CVideoObject(const CVideoObject& other)
    : CSceneObject(other), m_VideoFlags(other.m_VideoFlags), m_Part(other.m_Part), m_Position(other.m_Position),
      m_Size(other.m_Size), m_Angle(other.m_Angle), m_Color(other.m_Color) {}

void CVideoObject::LoadRecord(const CRecordRef& record) {
    CSceneObject::LoadRecord(record);
    // Kept because Start reads the file names, and IsLooping the loop flag, from it each time.
    m_Part = ObjectPart(record);
    m_Position = m_Part.Vec(videopart::kOffset);
    m_Size = m_Part.Vec(videopart::kSize);
    m_Angle = m_Part.F32(videopart::kAngle);
    m_Color = m_Part.Color(videopart::kColor);
    m_VideoFlags = uint16_t((m_Part.Name(videopart::kAlphaName).IsEmpty() ? 0 : kHasAlpha) |
                            (m_Part.U8(videopart::kPlaying) ? kPlaying : 0) | (m_Part.U8(videopart::kFlipH) ? kFlipH : 0) |
                            (m_Part.U8(videopart::kFlipV) ? kFlipV : 0));
}

bool CVideoObject::IsLooping() const { return m_Part && m_Part.U8(videopart::kLooping) != 0; }

void CVideoObject::Start() {
    if (!m_Part) return;
    CFixedString name = m_Part.Name(videopart::kName);
    if (m_VideoFlags & kHasAlpha)
        m_Video.reset(kw::graphics::CreateTranslucentVideo(name.c_str(), m_Part.Name(videopart::kAlphaName).c_str()));
    else
        m_Video.reset(kw::graphics::CreateOpaqueVideo(name.c_str()));
    // Creation may yield no video; Update, Draw and HitTest then treat the object as not running.
    if (m_Video) m_Video->SetLooping(IsLooping());
}

void CVideoObject::Play() {
    // The flag makes Resume start the video again when the scene is shown. Play sets it for
    // looping videos only, so a video started to run once does not gain it here.
    if (IsLooping()) m_VideoFlags |= kPlaying;
    // The former video is dropped first, so playback begins anew and does not continue.
    Close();
    Start();
}

void CVideoObject::Stop() {
    m_VideoFlags &= uint16_t(~kPlaying);
    Close();
}

void CVideoObject::Resume() {
    if (m_VideoFlags & kPlaying) Play();
}

void CVideoObject::Pause() {
    // The position is not kept. A looping video keeps its flag and starts from the beginning on
    // Resume; one that runs once loses it and does not come back by itself.
    Close();
    if (!IsLooping()) m_VideoFlags &= uint16_t(~kPlaying);
}

void CVideoObject::Update() {
    if (!m_Video) return;
    // A video that runs once is closed at its end, and from then on is neither drawn nor hit.
    if (!IsLooping() && m_Video->GetPosition() >= m_Video->GetDuration()) {
        Close();
        return;
    }
    m_Video->Update();
}

void CVideoObject::Draw(CRenderer& renderer) {
    if (!m_Video) return;
    bool flipH = m_VideoFlags & kFlipH, flipV = m_VideoFlags & kFlipV;
    if (!flipH && !flipV && !Rotated(m_Angle)) {
        m_Video->Draw(renderer, m_Position.X - m_Size.X / 2, m_Position.Y - m_Size.Y / 2, m_Size.X, m_Size.Y, m_Color);
        return;
    }
    // Unlike an image, the video is drawn from its corner at (0, 0), so the matrix first shifts
    // its centre to the origin before mirroring and rotating.
    Matrix3 m = Matrix3::MakeTranslation(-m_Size.X / 2, -m_Size.Y / 2)
                    .Multiply(Matrix3::MakeScale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f))
                    .Multiply(Matrix3::MakeRotation(m_Angle))
                    .Multiply(Matrix3::MakeTranslation(m_Position.X, m_Position.Y));
    DrawTransformed(renderer, m);
    m_Video->Draw(renderer, 0, 0, m_Size.X, m_Size.Y, m_Color);
    renderer.PopTransform();
}

bool CVideoObject::HitTest(const CPoint& point) {
    if (!m_Video) return false;
    if (!Finite(m_Size) || m_Size.X == 0 || m_Size.Y == 0 || !Finite(m_Position) || !std::isfinite(m_Angle)) return false;
    CVector2 v{float(point.X) - m_Position.X, float(point.Y) - m_Position.Y};
    if (Rotated(m_Angle)) v = Rotate(v, m_Angle);
    v += m_Size * 0.5f;
    float W = float(m_Video->GetWidth()), H = float(m_Video->GetHeight());
    if (int(m_Size.X) != int(W) || int(m_Size.Y) != int(H)) {
        v.X *= W / m_Size.X;
        v.Y *= H / m_Size.Y;
    }
    // No pixel is tested: the whole rectangle counts, even for a video with an alpha part.
    return InBox(v, W, H);
}

void CVideoObject::Save(CSaveWriter& writer) const { SaveBase(writer, IsPlaying() ? kPlayingBit : 0); }

bool CVideoObject::Load(CSaveReader& reader) {
    int32_t word = 0;
    if (!LoadBase(reader, word)) return false;
    m_Flags = uint16_t(word & 0xFFFF);
    // Only the flag is restored. The video itself is opened by Resume, when the scene is shown.
    if (word & kPlayingBit) m_VideoFlags |= kPlaying;
    else m_VideoFlags &= uint16_t(~kPlaying);
    return true;
}

// ---------------------------------------------------------------- area

void CAreaObject::LoadRecord(const CRecordRef& record) {
    CSceneObject::LoadRecord(record);
    CRecordRef part = ObjectPart(record);
    int32_t count = part.I32(areapart::kPointCount);
    m_Points.clear();
    // An area without points stays empty and can never be hit.
    if (count <= 0) return;
    // The reader covers exactly the announced points; if they do not fit the record it fails, and
    // the area stays empty too.
    auto r = part.Reader(areapart::kHeadSize, uint32_t(count) * areapart::kPointSize);
    if (!r.Ok()) return;
    m_Points.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        float x = r.ReadF32();
        m_Points.push_back({x, r.ReadF32()});
    }
}

CVector2 CAreaObject::GetPos() const {
    if (m_Points.empty()) return {};
    CVector2 sum;
    for (const auto& p : m_Points) sum += p;
    // The mean of the corners, not the centre of the bounding box: (0, 0), (6, 0) and (0, 3) give
    // (2, 1), where the box centre would be (3, 1.5).
    return sum * (1.0f / float(m_Points.size()));
}

CVector2 CAreaObject::GetSize() const {
    if (m_Points.empty()) return {};
    // Starting from the first point keeps the origin out of the bounding box.
    CVector2 lo = m_Points[0], hi = m_Points[0];
    for (const auto& p : m_Points) {
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
    }
    return hi - lo;
}

bool CAreaObject::HitTest(const CPoint& point) {
    size_t n = m_Points.size();
    if (n < 3) return false;
    CVector2 p{float(point.X), float(point.Y)};
    // A level line through the point is cut with each edge, and the crossings on either side are
    // counted; it reaches 10000 units each way. In a square from (0, 0) to (10, 10) the point (4,
    // 5) has one crossing on each side and is inside, while (14, 5) has two on the left, none on
    // the right, and is outside.
    CVector2 a{p.X - 10000.0f, p.Y}, b{p.X + 10000.0f, p.Y};
    int left = 0, right = 0;
    for (size_t i = 0; i < n; ++i) {
        const CVector2& P = m_Points[i];
        const CVector2& Q = m_Points[(i + 1) % n];
        const CVector2& prev = m_Points[(i + n - 1) % n];
        // An edge lying along the line has no single crossing; its neighbours account for the
        // corners.
        if (P.Y == p.Y && Q.Y == p.Y) continue;
        CVector2 I;
        bool hit = kw::core::SegmentIntersection(a, b, P, Q, I);
        // Tells whether the outline passes through the line at corner P, with its neighbours on
        // opposite sides, or only touches it with a tip.
        bool vertex = (prev.Y - I.Y) * (Q.Y - I.Y) < 0;
        bool counts;
        // A crossing at the end Q is left to the next edge, whose start it is, so no corner counts
        // twice. In the diamond (0, -5), (5, 0), (0, 5), (-5, 0) the line through (0, 0) meets (5,
        // 0) on two edges, but only the one starting there counts: its neighbours at -5 and 5 lie
        // on opposite sides.
        if (hit && I.Y != Q.Y) counts = I.Y == P.Y ? vertex : true;
        else counts = I.Y == P.Y && vertex;
        if (!counts) continue;
        // A point exactly on a crossing belongs to the area.
        if (I.X == p.X) return true;
        if (I.X < p.X) ++left;
        else ++right;
    }
    return (left & 1) && (right & 1);
}

// ---------------------------------------------------------------- group

CGroupObject::CGroupObject(const CGroupObject& other) : CSceneObject(other) {
    m_Children.reserve(other.m_Children.size());
    // Children are cloned too, so a live group and its prototype share none.
    for (const auto& c : other.m_Children) m_Children.emplace_back(c->Clone());
}

void CGroupObject::LoadRecord(const CRecordRef& record) {
    CSceneObject::LoadRecord(record);
    CRecordRef part = ObjectPart(record);
    int32_t count = part.I32(grouppart::kChildCount);
    CRecordRef cursor = part.At(grouppart::kHeadSize);
    // Children are made by the scene host, so without one the group stays empty. As in
    // CScene::Build, an unmoved cursor ends the list, while a moved one skips a single child.
    for (int32_t i = 0; i < count && m_Scene; ++i) {
        uint32_t at = cursor.offset;
        CSceneObject* child = m_Scene->CreateObject(cursor);
        if (child) m_Children.emplace_back(child);
        else if (cursor.offset == at) break;
    }
}

void CGroupObject::Update() {
    for (auto& c : m_Children) c->Update();
}

bool CGroupObject::HitTest(const CPoint& point) {
    for (auto& c : m_Children)
        if (c->IsActive() && c->HitTest(point)) return true;
    return false;
}

void CGroupObject::Draw(CRenderer& renderer) {
    // The first child is in front, as in the scene's list, so it is drawn last.
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it)
        if ((*it)->IsVisible()) (*it)->DrawModulated(renderer);
}

void CGroupObject::SetPos(float x, float y) {
    // Each child gets the same values, and the getters below answer with those of the first child,
    // or zero for an empty group.
    for (auto& c : m_Children) c->SetPos(x, y);
}
void CGroupObject::SetSize(float w, float h) {
    for (auto& c : m_Children) c->SetSize(w, h);
}
void CGroupObject::SetAngle(float a) {
    for (auto& c : m_Children) c->SetAngle(a);
}
CVector2 CGroupObject::GetPos() const { return m_Children.empty() ? CVector2() : m_Children[0]->GetPos(); }
CVector2 CGroupObject::GetSize() const { return m_Children.empty() ? CVector2() : m_Children[0]->GetSize(); }
float CGroupObject::GetAngle() const { return m_Children.empty() ? 0.0f : m_Children[0]->GetAngle(); }

void CGroupObject::Save(CSaveWriter& writer) const {
    SaveBase(writer, 0);
    // The count lets Load notice a group of different make-up before it reads any child.
    writer.WriteInt(int32_t(m_Children.size()));
    for (const auto& c : m_Children) c->Save(writer);
}

bool CGroupObject::Load(CSaveReader& reader) {
    if (!CSceneObject::Load(reader)) return false;
    int32_t count = reader.ReadInt();
    if (!reader.Ok() || count != int32_t(m_Children.size())) return false;
    for (auto& c : m_Children)
        if (!c->Load(reader)) return false;
    return true;
}

int CGroupObject::GetSaveSize() const {
    // 8 bytes of guid, 4 of flags and 4 of child count, as Save writes them. Two children of 12
    // bytes each make 40.
    int size = 16;
    for (const auto& c : m_Children) size += c->GetSaveSize();
    return size;
}

CSceneObject* CGroupObject::FindChild(const char* name) const {
    for (const auto& c : m_Children)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

CSceneObject* CGroupObject::GetFirstVisibleChild() const {
    for (const auto& c : m_Children)
        if (c->IsActive()) return c.get();
    return nullptr;
}

void CClipObject::SetMuted(bool muted) {
    // Compares with the object's own setting, which the temporary muting in Prepare leaves alone.
    if (m_Muted == muted) return;
    m_Muted = muted;
    m_Clip.SetMuted(muted);
}

namespace {

template <class T>
std::pair<bool, T*> TypedChild(const CGroupObject& group, const char* name, int kind, T* (IObjectWorld::*placeholder)() const) {
    CSceneObject* o = group.FindChild(name ? name : "");
    if (o && o->GetType() == kind) return {true, static_cast<T*>(o)};
    // The placeholder is reached through the scene host and its object world; if either is missing
    // the result is null. The member pointer lets one template serve the different kinds.
    const IObjectWorld* world = group.GetSceneHost() ? group.GetSceneHost()->GetObjectWorld() : nullptr;
    return {false, world ? (world->*placeholder)() : nullptr};
}

template <class T>
T* ReportedChild(const CGroupObject& group, const char* name, int kind, const char* word,
                 T* (IObjectWorld::*placeholder)() const) {
    auto [found, object] = TypedChild(group, name, kind, placeholder);
    if (!found)
        kw::core::ShowMessageBoxF("Error", "Can't find object or object has different type.\nId: '%s'  Type: '%s'  Scene: '%s'.",
                                  name ? name : "", word, group.GetName().c_str());
    return object;
}

}  // namespace

CImageObject* CGroupObject::GetImage(const char* name) const {
    return ReportedChild(*this, name, kind::kImage, "Image", &IObjectWorld::GetPlaceholderImage);
}
CClipObject* CGroupObject::GetClip(const char* name) const {
    return ReportedChild(*this, name, kind::kClip, "Clip", &IObjectWorld::GetPlaceholderClip);
}
CVideoObject* CGroupObject::GetVideo(const char* name) const {
    return ReportedChild(*this, name, kind::kVideo, "Video", &IObjectWorld::GetPlaceholderVideo);
}
CAreaObject* CGroupObject::GetArea(const char* name) const {
    return ReportedChild(*this, name, kind::kArea, "Area", &IObjectWorld::GetPlaceholderArea);
}
std::pair<bool, CImageObject*> CGroupObject::TryGetImage(const char* name) const {
    return TypedChild(*this, name, kind::kImage, &IObjectWorld::GetPlaceholderImage);
}
std::pair<bool, CClipObject*> CGroupObject::TryGetClip(const char* name) const {
    return TypedChild(*this, name, kind::kClip, &IObjectWorld::GetPlaceholderClip);
}
std::pair<bool, CVideoObject*> CGroupObject::TryGetVideo(const char* name) const {
    return TypedChild(*this, name, kind::kVideo, &IObjectWorld::GetPlaceholderVideo);
}
std::pair<bool, CAreaObject*> CGroupObject::TryGetArea(const char* name) const {
    return TypedChild(*this, name, kind::kArea, &IObjectWorld::GetPlaceholderArea);
}

}  // namespace qe
