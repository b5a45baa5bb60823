/*
 * Drives one clip layer through its keypoints and plays the sounds tied to them. Load borrows the
 * keypoints of a ClipElement, GetElapsed supplies the time, Evaluate finds the keypoints passed
 * since m_LastEvaluated, and ApplyKeypoint hands their mapped state to the subclass through
 * virtual setters. Play, JumpTo and Stop rewrite m_LastEvaluated to decide which keypoints count
 * as new. Started sounds go into one list shared by all layers, where pausing, muting and stopping
 * find them by layer. The placement and transform helpers at the top do the geometry.
 */
#include "anim/clips/ClipObject.h"

#include "sound/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kw::misc::anim {

using kw::core::CTimeManager;
using kw::core::Matrix3;
using kw::sound::CAudioManager;

namespace {

// Pairs a layer's address with a sound handle. The list is never deleted, so layers destroyed
// during program exit can still use it. A copied layer has another address and so does not take
// over its source's sounds.
std::vector<std::pair<const CClipObject*, int>>& LayerSounds() {
    static auto* list = new std::vector<std::pair<const CClipObject*, int>>();
    return *list;
}

// Keypoint times come from data: spans and doubled lengths are worked out in
// 64 bits and clamped back into the clip's 32-bit time.
int32_t SaturateTime(int64_t ms) {
    // A ping-pong clip whose last keypoint is at 1,500,000,000 would last 3,000,000,000 ms; this
    // returns 2,147,483,647 instead of a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

CVector2 Rotate(const CVector2& v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

}  // namespace

// --- LayerPlacement ---------------------------------------------------------

CQuad LayerPlacement::GetQuad() const {
    CQuad q;
    // The stored corners are relative to the position and unrotated, so they must be turned first
    // and moved second.
    for (int i = 0; i < 4; ++i) q.Corners[i] = Rotate(quad.Corners[i], angle) + position;
    return q;
}

bool LayerPlacement::HitTest(const CVector2& point) const { return GetQuad().Contains(point.X, point.Y); }

// Undoes the placement in reverse order, position first and then angle, so that the point can be
// measured in the unrotated quad. UnitToPoint goes the other way, through the placed quad.
CVector2 LayerPlacement::GetPivotUnit(const CVector2& point) const {
    return kw::core::QuadPointToUnit(quad, Rotate(point - position, -angle));
}

CVector2 LayerPlacement::UnitToPoint(const CVector2& uv) const { return kw::core::QuadUnitToPoint(GetQuad(), uv); }

// Resizes the quad, then moves the position to keep its relative place in it. Each axis has three
// flags, the first match wins, and an axis without a flag keeps its size. With edges at 0 and 100
// and sx 1.5, 0x40 keeps the left edge (0 to 150), 0x80 grows both sides (-25 to 125) and 0x100
// keeps the right edge (-50 to 100).
void LayerPlacement::ScaleAroundAnchor(LayerPlacement& pl, float sx, float sy, uint32_t flags) {
    CVector2 pivot = pl.GetPivotUnit(pl.position);
    CVector2* c = pl.quad.Corners;  // top-left, top-right, bottom-right, bottom-left
    CVector2 size = c[2] - c[0];
    CVector2 newSize(size.X * sx, size.Y * sy);
    CVector2 growth = newSize - size;
    if (flags & 0x40) {
        c[1].X = c[2].X = c[0].X + newSize.X;
    } else if (flags & 0x80) {
        float left = c[0].X - growth.X / 2, right = c[1].X + growth.X / 2;
        c[0].X = c[3].X = left;
        c[1].X = c[2].X = right;
    } else if (flags & 0x100) {
        c[0].X = c[3].X = c[1].X - newSize.X;
    }
    if (flags & 0x200) {
        c[2].Y = c[3].Y = c[0].Y + newSize.Y;
    } else if (flags & 0x400) {
        float top = c[0].Y - growth.Y / 2, bottom = c[2].Y + growth.Y / 2;
        c[0].Y = c[1].Y = top;
        c[2].Y = c[3].Y = bottom;
    } else if (flags & 0x800) {
        c[0].Y = c[1].Y = c[2].Y - newSize.Y;
    }
    // The corners shift against the position's move. At angle 0, with position 200, corners -50 to
    // 50, sx 2 and 0x40, the corners become -50 to 150 and the anchor 250; the corners are then
    // stored as -100 to 100, which still covers 150 to 350.
    CVector2 anchor = pl.UnitToPoint(pivot);
    for (int i = 0; i < 4; ++i) c[i] = pl.position + c[i] - anchor;
    pl.position = anchor;
}

// --- ClipTransform ----------------------------------------------------------

CVector2 ClipTransform::MapPoint(const CVector2& p) const {
    if (identity) return p;
    // The order matters: origin, scale, rotation, translation. With origin 5, scale 2, no angle
    // and translation 100, an X of 10 becomes (10 + 5) * 2 + 100 = 130.
    CVector2 q = p + origin;
    q = {q.X * scale.X, q.Y * scale.Y};
    return Rotate(q, angle) + translation;
}

// Scales along the clip's axes, not the layer's, so the corners are turned by the layer's angle
// and back again. For a layer at 90 degrees and scale (2, 1), corner (0, 10) turns to (-10, 0),
// scales to (-20, 0) and returns as (0, 20). The clip's own angle and translation are left to
// MapAngle and MapPoint.
CQuad ClipTransform::MapQuad(const CQuad& quad, float layerAngle) const {
    if (identity) return quad;
    CQuad q;
    for (int i = 0; i < 4; ++i) {
        CVector2 c = Rotate(quad.Corners[i], layerAngle);
        c = {c.X * scale.X, c.Y * scale.Y};
        q.Corners[i] = Rotate(c, -layerAngle);
    }
    return q;
}

// --- CClipObject ------------------------------------------------------------

const CFixedString& CClipObject::EmptyName() {
    static const CFixedString* empty = new CFixedString();
    return *empty;
}

// With a group the layer runs on a timer; without one it only notes the start time, and Pause or
// Stop creates the timer when needed.
CClipObject::CClipObject(kw::core::CTimeGroup* group) {
    m_Current.color = CColor();
    if (group) m_Timer.Reset(CTimeManager::Instance().CreateTimer(group));
    else m_Start = CTimeManager::Instance().GetTime();
}

CClipObject::CClipObject(const CClipObject& o)
    : m_Path(o.m_Path),
      m_Element(o.m_Element),
      m_UserFlags(o.m_UserFlags),
      m_Muted(o.m_Muted),
      m_Visible(o.m_Visible),
      m_OwnKeypoints(false),
      m_State(o.m_State),
      m_Mode(o.m_Mode),
      m_Reverse(o.m_Reverse),
      m_LastEvaluated(o.m_LastEvaluated),
      m_Keypoints(o.m_Keypoints),
      m_KeypointCount(o.m_KeypointCount),
      m_From(nullptr),
      m_To(nullptr),
      m_Current(o.m_Current),
      m_Timer(o.m_Timer),
      m_Start(o.m_Start),
      m_Listener(o.m_Listener) {
    if (o.m_OwnKeypoints) {
        m_OwnCopy = o.m_OwnCopy;
        // Points at this object's own vector; the pointer copied above refers to the source's
        // storage and would dangle once the source is gone.
        m_Keypoints = m_OwnCopy.empty() ? nullptr : m_OwnCopy.data();
        m_OwnKeypoints = true;
    }
}

CClipObject::~CClipObject() {
    // Removes this layer's entries from the shared list, so no dead address stays there. In a
    // destructor the call reaches the base version, not a subclass override.
    StopSounds();
    ReleaseOwnKeypoints();
}

const CFixedString& CClipObject::GetResourceName() const { return EmptyName(); }

const CFixedString& CClipObject::GetName() const { return m_Element ? m_Element->name : EmptyName(); }

LayerPlacement CClipObject::GetPlacement() const {
    LayerPlacement p;
    p.position = GetPosition();
    p.quad = GetQuad();
    p.angle = GetAngle();
    return p;
}

void CClipObject::SetMode(int mode) {
    // A value out of range is ignored and the former mode stays.
    if (mode >= 0 && mode <= 2) m_Mode = static_cast<uint8_t>(mode);
}
void CClipObject::SetReverse(int reverse) {
    if (reverse >= 0 && reverse <= 1) m_Reverse = static_cast<uint8_t>(reverse);
}

int32_t CClipObject::GetElapsed() const {
    if (m_Timer.IsPointerSet()) return m_Timer->GetTime();
    return CTimeManager::Instance().GetTime() - m_Start;
}

int32_t CClipObject::GetDuration() const {
    int n = GetKeypointCount();
    if (n == 0) return 0;
    const int64_t last = m_Keypoints[n - 1].time;
    return SaturateTime(m_Mode == PingPong ? last * 2 : last);
}

// Loop and ping-pong need a cycle that moves time forward; a cycle of zero
// length (or one that runs backwards) plays once.
int CClipObject::EffectiveMode() const {
    if (m_Mode == Once) return Once;
    int n = GetKeypointCount();
    if (n < 2) return Once;
    // Evaluate divides by the cycle length and repeats until its running time passes the present,
    // so a cycle that adds no time would keep it looping forever.
    if (m_Keypoints[n - 1].time <= 0 || int64_t(m_Keypoints[n - 1].time) - m_Keypoints[0].time <= 0) return Once;
    return m_Mode;
}

int32_t CClipObject::GetLocalTime() const {
    int n = GetKeypointCount();
    if (n == 0) return 0;
    const int64_t L = m_Keypoints[n - 1].time;
    if (L <= 0) return 0;
    const int64_t e = GetElapsed();
    int64_t r = 0;
    switch (m_Mode) {
    case Once:
        // With L = 1000, an elapsed time of 1300 stays at 1000, or at 0 in reverse.
        r = std::clamp<int64_t>(e, 0, L);
        if (m_Reverse) r = L - r;
        break;
    case Loop:
        r = e % L;
        // An exact multiple counts as the end of a cycle, not the start of the next. With L =
        // 1000, 2300 gives 300 but 2000 gives 1000.
        if (e != 0 && r == 0) r = L;
        if (m_Reverse) r = L - r;
        break;
    case PingPong: {
        // One cycle is there and back. With L = 1000, 1300 lies on the way back and gives 700, or
        // 300 in reverse.
        int64_t f = e % (2 * L);
        if (e != 0 && f == 0) f = 2 * L;
        if (!m_Reverse) r = f <= L ? f : 2 * L - f;
        else r = std::llabs(L - f);
        break;
    }
    default: r = 0;
    }
    return static_cast<int32_t>(r);
}

void CClipObject::MoveTo(const CVector2& point) {
    CVector2 p = point;
    if (IsSnapped() && m_Path) {
        p = PathPointAt(*m_Path, PathClosestParameter(*m_Path, point));
    }
    SetPosition(p);
}

void CClipObject::UpdateEvaluation(const ClipTransform& transform) {
    // Skips the work while time stands still. The stopped branch of Evaluate does not update
    // m_LastEvaluated, so after Stop the state is applied again on each call.
    if (GetElapsed() != m_LastEvaluated) Evaluate(transform);
}

// Copies the element's keypoints before the first edit, since other layers may read the same
// array. Later calls do nothing, so earlier edits are kept.
void CClipObject::MakeOwnKeypoints() {
    if (m_OwnKeypoints) return;
    m_OwnCopy.assign(m_Keypoints, m_Keypoints + GetKeypointCount());
    m_Keypoints = m_OwnCopy.empty() ? nullptr : m_OwnCopy.data();
    m_OwnKeypoints = true;
}

void CClipObject::ReleaseOwnKeypoints() {
    if (!m_OwnKeypoints) return;
    m_OwnCopy.clear();
    m_Keypoints = nullptr;
    m_OwnKeypoints = false;
}

const ClipKeypoint* CClipObject::FindKeypoint(int32_t ms) const {
    for (int i = 0; i < GetKeypointCount(); ++i)
        if (m_Keypoints[i].time == ms) return &m_Keypoints[i];
    return nullptr;
}

// The returned pointer goes into m_OwnCopy and is valid only until that vector is changed or
// released, as Load does.
ClipKeypoint* CClipObject::FindKeypointForEdit(int32_t ms) {
    MakeOwnKeypoints();
    for (ClipKeypoint& k : m_OwnCopy)
        if (k.time == ms) return &k;
    return nullptr;
}

ClipKeypoint CClipObject::CaptureKeypoint() const {
    // The time is not filled in, and k stays 0 unless the layer is snapped to a path.
    ClipKeypoint k;
    k.position = GetPosition();
    k.k = (IsSnapped() && m_Path) ? PathClosestParameter(*m_Path, k.position) : 0.0f;
    k.quad = GetQuad();
    k.angle = GetAngle();
    k.color = GetColor();
    k.flip = GetFlip();
    k.controlFlags = GetControlFlags();
    return k;
}

const CFixedString& CClipObject::GetSoundAt(int32_t ms) const {
    if (m_Element)
        for (const ClipSoundPoint& s : m_Element->soundPoints)
            if (s.k == ms) return s.name;
    return EmptyName();
}

void CClipObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    // Has to come before the new array is assigned, because releasing own keypoints sets
    // m_Keypoints to null.
    ReleaseOwnKeypoints();
    StopSounds();
    m_Element = element;
    // The array is borrowed from the element, which must therefore outlive this layer or its next
    // Load.
    m_Keypoints = element ? element->GetKeypoints() : nullptr;
    m_KeypointCount = element ? element->GetKeypointCount() : 0;
    m_From = m_To = nullptr;
    if (!element) return;
    MoveTo(element->position);
    SetQuad(element->quad);
    SetAngle(element->angle);
    SetColor(element->color);
    SetAdditive(element->additive != 0);
    SetFlip(element->flip);
    m_UserFlags = element->userFlags;
    m_Visible = element->visible != 0;
    SetMode(element->playMode);
    SetReverse(element->direction);
    if (!element->path.IsEmpty() && paths) SetPath(paths->FindPath(element->path));
}

// --- Evaluation -------------------------------------------------------------

float CClipObject::InterpolatePathParameter(float t) const {
    // Brings a parameter into the range of one path length: 1.25 becomes 0.25 and -0.25 becomes
    // 0.75. The tolerance keeps 1.0 as the end of the path instead of wrapping it to 0.
    auto norm = [](float k) {
        float c = std::fabs(k);
        if (c > 1.001f) c = c - std::trunc(c);
        return k < 0 ? 1.0f - c : c;
    };
    float g = norm(m_From->k), h = norm(m_To->k);
    if (!m_Path || !PathIsClosed(*m_Path)) return g + (h - g) * t;
    // A closed path is followed the shorter way round. From 0.9 to 0.2, forward is 0.3 and
    // backward 0.7, so at t = 0.5 the result is 1.05, which wraps to 0.05. Equal distances go
    // backward.
    float forward = (g <= h && h <= 1.001f) ? h - g : 1.0f - g + h;
    float backward = (h >= 0 && g >= h) ? g - h : g + 1.0f - h;
    float r = backward > forward ? g + forward * t : g - backward * t;
    return norm(r);
}

void CClipObject::Interpolate(float t, const ClipTransform& transform) {
    const ClipKeypoint& a = *m_From;
    const ClipKeypoint& b = *m_To;
    m_Current.position = a.position + (b.position - a.position) * t;
    if (m_Path) m_Current.k = InterpolatePathParameter(t);
    // Plain linear mixing without wrapping: halfway from 6.1 to 0.2 radians is 3.15, the long way
    // round.
    m_Current.angle = a.angle + (b.angle - a.angle) * t;
    // Flip and control flags cannot be mixed. The flip of the first keypoint holds until the very
    // end, while control flags count only at the two ends and are 0 in between.
    if (t > 0.999f) {
        m_Current.flip = b.flip;
        m_Current.controlFlags = b.controlFlags;
    } else if (t >= 0.001f) {
        m_Current.flip = a.flip;
        m_Current.controlFlags = 0;
    } else {
        m_Current.flip = a.flip;
        m_Current.controlFlags = a.controlFlags;
    }
    auto mix = [t](int16_t x, int16_t y) {
        return static_cast<int16_t>(kw::core::TruncateToInt(x + (y - x) * t));
    };
    m_Current.color = CColor::FromRgba(mix(a.color.R, b.color.R), mix(a.color.G, b.color.G),
                                       mix(a.color.B, b.color.B), mix(a.color.A, b.color.A));
    for (int i = 0; i < 4; ++i)
        m_Current.quad.Corners[i] = a.quad.Corners[i] + (b.quad.Corners[i] - a.quad.Corners[i]) * t;
}

// eventTime is the keypoint's own time, matched against sound points and ids; base is the elapsed
// time at which it was due, or -1 if there is none. The state is set before the events, so a
// listener already sees the layer at the keypoint.
void CClipObject::ApplyKeypoint(const ClipKeypoint& kp, int32_t eventTime, int32_t base,
                                const ClipTransform& transform) {
    CVector2 position = (IsSnapped() && m_Path) ? PathPointAt(*m_Path, kp.k) : kp.position;
    SetPosition(transform.MapPoint(position));
    SetQuad(transform.MapQuad(kp.quad, kp.angle));
    SetAngle(transform.MapAngle(kp.angle));
    SetColor(kp.color);
    SetFlip(kp.flip);
    SetControlFlags(kp.controlFlags);
    // Interpolated states (event time -1) fire nothing.
    if (eventTime == -1 || !m_Element) return;
    if (!m_Muted) {
        for (const ClipSoundPoint& s : m_Element->soundPoints) {
            if (s.k != eventTime || s.name.IsEmpty()) continue;
            CAudioManager& audio = CAudioManager::Instance();
            // Evaluation can run after the keypoint was due, so the sound has to start part way
            // in. Due at 1000 and evaluated at 1500, it is 500 ms late.
            const int32_t late = base == -1 ? 0 : GetElapsed() - base;
            const int repeat = audio.GetSoundRepeat(s.name.c_str());
            const double declared = audio.GetSoundLength(s.name.c_str());
            // A sound that does not repeat and would already be over is not started at all.
            if (repeat != -1 && declared != -1 && late >= declared) break;
            int handle = audio.Play(s.name);
            if (handle == 0) break;
            double length = (declared == -1 || repeat == -1) ? audio.GetLength(handle) : declared;
            if (length <= 0.001) break;
            if (late > length) {
                audio.Stop(handle, 0);
                break;
            }
            int64_t whole = static_cast<int64_t>(length);
            // Seek takes seconds: 500 ms late in a sound of 2000 ms seeks to 0.5. The check on
            // whole avoids a division by zero for lengths under 1 ms.
            if (whole > 0 && late % whole != 0) audio.Seek(handle, static_cast<float>(late % whole) / 1000.0f);
            LayerSounds().emplace_back(this, handle);
            RemoveFinishedSounds();
            break;
        }
    }
    // Ids are reported even when the layer is muted; only the first match is sent.
    if (m_Listener) {
        for (const ClipKeypointId& id : m_Element->keypointIds)
            if (id.k == eventTime && !id.name.IsEmpty()) {
                m_Listener->OnKeypointId(id.name);
                break;
            }
    }
}

void CClipObject::Evaluate(const ClipTransform& transform) {
    const int n = GetKeypointCount();
    if (n == 0) return;
    const int32_t now = GetElapsed();
    const ClipKeypoint* kp = m_Keypoints;
    // A stopped layer shows the state for its time without firing events and without changing
    // m_LastEvaluated.
    if (m_State == Stopped) {
        if (n == 1) {
            ApplyKeypoint(kp[0], -1, -1, transform);
        } else if (now > kp[n - 1].time) {
            m_From = m_To = &kp[n - 1];
            // Both ends are the last keypoint, so 0.5 yields its values, but with control flags 0
            // as between keypoints.
            Interpolate(0.5f, transform);
            ApplyKeypoint(m_Current, -1, -1, transform);
        } else {
            for (int k = 0; k + 1 < n; ++k) {
                if (kp[k].time <= now && now <= kp[k + 1].time) {
                    float span = static_cast<float>(int64_t(kp[k + 1].time) - kp[k].time);
                    float t = kp[k].interpolate && span > 0 ? static_cast<float>(int64_t(now) - kp[k].time) / span : 0.0f;
                    m_From = &kp[k];
                    m_To = &kp[k + 1];
                    Interpolate(t, transform);
                    ApplyKeypoint(m_Current, -1, -1, transform);
                    break;
                }
            }
        }
        return;
    }
    if (n == 1) {
        // A lone keypoint is applied once, while m_LastEvaluated is -1, which Stop sets and Play
        // also yields at elapsed time 0.
        if (m_LastEvaluated == -1) ApplyKeypoint(kp[0], 0, -1, transform);
        m_LastEvaluated = now;
        return;
    }
    const int mode = EffectiveMode();
    int first = 0, last = n - 1, dir = 1;
    if (m_Reverse == 1) std::swap(first, last), dir = -1;
    // base is the elapsed time at which keypoint cur is reached, counted on through repeated
    // cycles, unlike the keypoint's own time.
    int64_t base = 0;
    const int64_t duration = mode == PingPong ? int64_t(kp[n - 1].time) * 2 : kp[n - 1].time;
    if (m_LastEvaluated != -1 && mode != Once && duration > 0)
        base = duration * (m_LastEvaluated / duration);
    int cur = first;
    // Moves to the next keypoint, or returns false at the end of a clip played once. For keypoints
    // at 0, 400 and 1000, a loop reaches them at 0, 400, 1000, 1000, 1400, with last and first
    // sharing a moment; ping-pong gives 0, 400, 1000, 1600, 2000, with the turning point visited
    // once.
    auto step = [&]() -> bool {
        if (cur == last) {
            if (mode == Once) return false;
            if (mode == Loop) {
                cur = first;
                return true;
            }
            std::swap(first, last);
            dir = -dir;
        }
        if (cur != last) {
            int next = cur + dir;
            base += (int64_t(kp[next].time) - kp[cur].time) * dir;
            cur = next;
        }
        return true;
    };
    // Keypoints up to and including m_LastEvaluated have had their turn and must not fire again.
    while (base <= m_LastEvaluated)
        if (!step()) return;
    // Applies each keypoint passed since then, in order, so a long frame loses no sound or id.
    while (base <= now) {
        ApplyKeypoint(kp[cur], kp[cur].time, static_cast<int32_t>(base), transform);
        if (!step()) {
            m_LastEvaluated = now;
            return;
        }
    }
    // cur is now the next keypoint to come. With prev reached at 400, cur due at 1000 and now at
    // 700, t is 0.5. Exactly on prev nothing is mixed, as the loop above has just applied it.
    int prev = cur - dir;
    if (prev >= 0 && prev < n) {
        int64_t span = std::llabs(int64_t(kp[cur].time) - kp[prev].time);
        int64_t segmentStart = base - span;
        if (now != segmentStart && kp[prev].interpolate && span > 0) {
            m_From = &kp[prev];
            m_To = &kp[cur];
            Interpolate(static_cast<float>(now - segmentStart) / static_cast<float>(span), transform);
            ApplyKeypoint(m_Current, -1, -1, transform);
        }
    }
    m_LastEvaluated = now;
}

void CClipObject::JumpTo(int32_t ms, bool evaluate, const ClipTransform& transform) {
    if (GetKeypointCount() == 0) return;
    if (m_Timer.IsPointerSet()) m_Timer->SetTime(ms);
    else m_Start = CTimeManager::Instance().GetTime() - ms;
    // One less than the present, so a keypoint exactly at ms still fires while those before it are
    // skipped.
    m_LastEvaluated = GetElapsed() - 1;
    if (evaluate) Evaluate(transform);
}

// Unlike JumpTo, leaves m_LastEvaluated alone. While playing, a seek forward from 200 to 900
// therefore applies the keypoints in between and fires their events.
void CClipObject::SeekTo(int32_t ms, bool evaluate, const ClipTransform& transform) {
    if (GetKeypointCount() == 0) return;
    if (m_Timer.IsPointerSet()) m_Timer->SetTime(ms);
    else m_Start = CTimeManager::Instance().GetTime() - ms;
    if (evaluate) Evaluate(transform);
}

// --- Play state and sounds --------------------------------------------------

const std::vector<std::pair<const CClipObject*, int>>& CClipObject::GetLayerSounds() { return LayerSounds(); }

int CClipObject::GetSoundCount() const {
    int n = 0;
    for (const auto& p : LayerSounds()) n += p.first == this;
    return n;
}

void CClipObject::RemoveFinishedSounds() {
    auto& list = LayerSounds();
    CAudioManager& audio = CAudioManager::Instance();
    for (size_t i = 0; i < list.size();) {
        if (list[i].first == this && !audio.IsPlaying(list[i].second)) {
            // The last entry fills the gap, so i stays put to check it next; the order of the list
            // is not kept.
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

void CClipObject::PauseSounds(bool pause) {
    for (const auto& p : LayerSounds())
        if (p.first == this) CAudioManager::Instance().Pause(p.second, pause);
}

void CClipObject::StopSounds() {
    auto& list = LayerSounds();
    // With no sounds listed, the audio manager is not touched at all.
    if (list.empty()) return;
    RemoveFinishedSounds();
    for (size_t i = 0; i < list.size();) {
        if (list[i].first == this) {
            CAudioManager::Instance().Stop(list[i].second, 0);
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

void CClipObject::SetMuted(bool muted) {
    if (muted == m_Muted) return;
    m_Muted = muted;
    RemoveFinishedSounds();
    for (const auto& p : LayerSounds())
        if (p.first == this) {
            CAudioManager& audio = CAudioManager::Instance();
            // Playing sounds are silenced but run on, so unmuting picks them up at the right
            // place. Sound points passed while muted start nothing and are not made up for.
            audio.SetVolume(p.second, muted ? 0.0f : audio.GetDeclaredVolume(p.second), 0, 0);
        }
}

void CClipObject::Play() {
    if (m_State == Paused) {
        RemoveFinishedSounds();
        PauseSounds(false);
    }
    if (m_Timer.IsPointerSet() && m_Timer->GetPauseCount() != 0) m_Timer->SetPaused(false);
    // Makes a keypoint at the present time count as new, such as the one at 0 after Stop.
    m_LastEvaluated = GetElapsed() - 1;
    m_State = Playing;
}

void CClipObject::Pause() {
    RemoveFinishedSounds();
    PauseSounds(true);
    if (GetKeypointCount() == 0) return;
    // A bare start time cannot stand still, so the layer gets a timer set to the time elapsed so
    // far. From then on GetElapsed reads the timer and ignores m_Start.
    if (!m_Timer.IsPointerSet()) {
        m_Timer.Reset(CTimeManager::Instance().CreateTimer(nullptr));
        m_Timer->SetTime(CTimeManager::Instance().GetTime() - m_Start);
    }
    if (m_Timer->GetPauseCount() == 0) m_Timer->SetPaused(true);
    m_State = Paused;
}

void CClipObject::Stop() {
    StopSounds();
    // Without keypoints only the sounds are stopped; the play state stays as it was.
    if (GetKeypointCount() == 0) return;
    if (!m_Timer.IsPointerSet()) m_Timer.Reset(CTimeManager::Instance().CreateTimer(nullptr));
    m_Timer->SetTime(0);
    if (m_Timer->GetPauseCount() == 0) m_Timer->SetPaused(true);
    // Together with the timer at 0, this lets the next Play begin with the keypoint at 0.
    m_LastEvaluated = -1;
    m_State = Stopped;
}

}  // namespace kw::misc::anim
