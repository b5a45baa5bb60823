/*
 * Plays one declared clip: Load turns its records into path objects and layers, Update moves the
 * layers on in time, and Draw renders them in list order. Placement works in one of two ways,
 * chosen by a bit in the declaration. A relative clip evaluates its layers in their own
 * coordinates and lets Draw place the whole with one matrix. An absolute clip passes its placement
 * into the evaluation of its layers, and its setters push changes straight into them. Layers hold
 * plain pointers into the path list, which rules the order of loading, copying and clearing.
 */
#include "anim/clips/Clip.h"

#include "anim/clips/ClipsLoader.h"
#include "graphics/Renderer.h"

#include <cmath>

namespace kw::misc::anim {

using kw::core::Matrix3;

namespace {

// Shared by all clips and read only while loading, so a change affects later loads and not clips
// already loaded.
bool g_LoadAllLayers = false;

// Resolves path names within one clip. The pointers it hands out aim into the vector's storage, so
// they last only until that vector reallocates or is cleared.
class LoadPathHelper : public CClipObject::LoadPathHelper {
public:
    explicit LoadPathHelper(std::vector<CPathObject>& paths) : m_Paths(paths) {}
    CPathObject* FindPath(const CFixedString& name) const override {
        if (name.IsEmpty()) return nullptr;
        for (CPathObject& p : m_Paths)
            if (p.GetName() == name) return &p;
        return nullptr;
    }

private:
    std::vector<CPathObject>& m_Paths;
};

// Rotates by d radians: (1, 0) about the origin with a quarter turn gives (0, 1).
CVector2 RotateAbout(const CVector2& p, const CVector2& centre, float d) {
    float c = std::cos(d), s = std::sin(d);
    CVector2 r = p - centre;
    return CVector2(r.X * c - r.Y * s, r.X * s + r.Y * c) + centre;
}

}  // namespace

ClipTransform ClipTransform::FromClip(const CClip& clip, const CRectF& bounds) {
    ClipTransform t;
    t.identity = false;
    t.translation = clip.GetPosition();
    t.angle = clip.GetAngle();
    CVector2 drawn = clip.GetDrawnSize();
    // Bounds 200 wide drawn at 100 give 0.5, and flip bit 0 then makes it -0.5. An empty side has
    // no ratio and counts as 1.
    t.scale = {bounds.Width != 0 ? drawn.X / bounds.Width : 1.0f, bounds.Height != 0 ? drawn.Y / bounds.Height : 1.0f};
    if (clip.GetFlags() & 1) t.scale.X = -t.scale.X;
    if (clip.GetFlags() & 2) t.scale.Y = -t.scale.Y;
    // The same placement as the clip's drawing: the bounds' centre goes to
    // the clip position.
    t.origin = {-bounds.X - bounds.Width / 2, -bounds.Y - bounds.Height / 2};
    return t;
}

void CClip::SetLoadAllLayers(bool all) { g_LoadAllLayers = all; }

CClip::CClip(const CClip& other) { CopyFrom(other); }

CClip& CClip::operator=(const CClip& other) {
    // Without this test, self-assignment would clear the source before copying it.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

// Clear is called explicitly because members die in reverse order of declaration: the paths would
// go first, while layers still point at them.
CClip::~CClip() { Clear(); }

void CClip::CopyFrom(const CClip& o) {
    m_Paths.reserve(o.m_Paths.size());
    for (const CPathObject& p : o.m_Paths) m_Paths.emplace_back(p);
    m_Bounds = o.m_Bounds;
    m_Name = o.m_Name;
    m_Position = o.m_Position;
    m_DrawnSize = o.m_DrawnSize;
    m_Angle = o.m_Angle;
    m_Color = o.m_Color;
    m_Flags = o.m_Flags;
    m_Additive = o.m_Additive;
    m_Muted = o.m_Muted;
    m_AbsoluteTransform = o.m_AbsoluteTransform;
    LoadPathHelper paths(m_Paths);
    for (const auto& layer : o.m_Layers) {
        std::unique_ptr<CClipObject> clone(layer->Clone());
        // The clone must follow this clip's copy of the path, not the source clip's, so it is
        // looked up again by name. That is why the paths are copied before the layers.
        if (layer->GetPath()) clone->SetPath(paths.FindPath(layer->GetPath()->GetName()));
        m_Layers.push_back(std::move(clone));
    }
}

void CClip::Clear() {
    m_Layers.clear();
    m_Paths.clear();
}

ClipTransform CClip::MakeTransform() const {
    // A relative clip gets the identity here because Draw applies its placement; using both would
    // place it twice.
    return m_AbsoluteTransform ? ClipTransform::FromClip(*this, m_Bounds) : ClipTransform::Identity();
}

bool CClip::Load(const CFixedString& name, bool reset) {
    Clear();
    const ClipHeader* decl = ClipsLoader::Instance().FindClip(name);
    if (!decl) return false;
    // Only a pointer to the declaration's name is kept, so the declaration must outlive the clip's
    // use of it.
    m_Name = &decl->name;
    m_AbsoluteTransform = decl->flags & 1;
    m_Bounds = decl->bounds;
    // Reserving the exact count keeps addresses from FindPath valid while the list grows. All
    // paths are loaded before any layer, so a layer can name a path that stands later in the
    // element list.
    size_t pathCount = 0;
    for (const ClipElement& e : decl->elements) pathCount += e.kind == KindPath;
    m_Paths.reserve(pathCount);
    LoadPathHelper paths(m_Paths);
    for (const ClipElement& e : decl->elements)
        if (e.kind == KindPath) m_Paths.emplace_back().Load(&e, &paths);
    for (const ClipElement& e : decl->elements) {
        if (!e.visible && !g_LoadAllLayers) continue;
        std::unique_ptr<CClipObject> layer = CreateClipLayer(e.kind);
        // Path elements end here too: no layer is made for them, as they are already in m_Paths.
        if (!layer) continue;
        layer->Load(&e, &paths);
        m_Layers.push_back(std::move(layer));
    }
    // Without reset the old drawn size stays, so a new clip is stretched to it: bounds 200 wide
    // with a kept size of 100 play at half width.
    if (reset) {
        m_Position = {0, 0};
        m_DrawnSize = {m_Bounds.Width, m_Bounds.Height};
        m_Angle = 0;
        m_Color = CColor();
        m_Flags = 0;
        m_Additive = false;
        m_Muted = false;
    }
    // Seeking builds the transform from the placement, so it has to follow the reset above.
    SeekTo(0);
    Play();
    return true;
}

void CClip::Play() {
    // Walks from the last layer to the first; the test before the decrement keeps the unsigned
    // index valid and makes an empty list a no-op.
    for (size_t i = m_Layers.size(); i-- > 0;) m_Layers[i]->Play();
}
void CClip::Pause() {
    for (size_t i = m_Layers.size(); i-- > 0;) m_Layers[i]->Pause();
}
void CClip::Stop() {
    for (size_t i = m_Layers.size(); i-- > 0;) m_Layers[i]->Stop();
}
void CClip::JumpTo(int32_t ms) {
    ClipTransform t = MakeTransform();
    for (size_t i = m_Layers.size(); i-- > 0;) m_Layers[i]->JumpTo(ms, true, t);
}
void CClip::SeekTo(int32_t ms) {
    ClipTransform t = MakeTransform();
    for (size_t i = m_Layers.size(); i-- > 0;) m_Layers[i]->SeekTo(ms, true, t);
}

void CClip::Update() {
    ClipTransform t = MakeTransform();
    for (auto& layer : m_Layers) {
        layer->Update();
        layer->UpdateEvaluation(t);
    }
}

void CClip::Draw(kw::graphics::CRenderer& renderer) {
    if (m_Layers.empty()) return;
    kw::graphics::CRenderStateGuard guard(renderer);
    float fx = (m_Flags & 1) ? -1.0f : 1.0f, fy = (m_Flags & 2) ? -1.0f : 1.0f;
    float sx = m_Bounds.Width != 0 ? m_DrawnSize.X / m_Bounds.Width : 1.0f;
    float sy = m_Bounds.Height != 0 ? m_DrawnSize.Y / m_Bounds.Height : 1.0f;
    // Factors apply from left to right: centre to origin, scale and mirror, rotate, move. With
    // bounds (0, 0, 200, 100), drawn size 100 x 100 and position (300, 50), the corner (200, 100)
    // becomes (100, 50), then (50, 50), then (350, 100).
    Matrix3 m = Matrix3::MakeTranslation(-m_Bounds.X - m_Bounds.Width / 2, -m_Bounds.Y - m_Bounds.Height / 2) *
                Matrix3::MakeScale(sx * fx, sy * fy) * Matrix3::MakeRotation(m_Angle) *
                Matrix3::MakeTranslation(m_Position.X, m_Position.Y);
    CQuad bounds(m_Bounds);
    if (!m_AbsoluteTransform) {
        renderer.MultiplyTransform(m);
        renderer.IntersectClip(bounds);
    } else {
        // Absolute layers already hold placed coordinates, so the matrix serves only the clip
        // rectangle and is popped before they draw.
        renderer.PushTransform();
        renderer.MultiplyTransform(m);
        renderer.IntersectClip(bounds);
        renderer.PopTransform();
    }
    renderer.SetColor(renderer.GetColor() * m_Color);
    if (m_Additive) renderer.SetBlendMode(kw::graphics::BlendAdditive);
    for (auto& layer : m_Layers) layer->Draw(renderer);
}

void CClip::ReloadResources() {
    for (auto& layer : m_Layers) layer->ReloadResources();
    for (CPathObject& p : m_Paths) p.ReloadResources();
}

void CClip::SetPosition(const CVector2& position) {
    if (m_AbsoluteTransform) {
        CVector2 d = position - m_Position;
        for (auto& layer : m_Layers) layer->MoveTo(layer->GetPosition() + d);
    }
    m_Position = position;
}

void CClip::SetSize(const CVector2& size) {
    if (m_AbsoluteTransform && m_DrawnSize.X != 0 && m_DrawnSize.Y != 0) {
        // Mirroring is applied by the transform of every evaluation, so a
        // resize scales by the plain ratio whatever the flip bits.
        CVector2 f(size.X / m_DrawnSize.X, size.Y / m_DrawnSize.Y);
        for (auto& layer : m_Layers) {
            // Corners lie in the layer's axes but the ratio applies along the clip's, so each is
            // turned over, scaled and turned back. For a layer a quarter turn from the clip and f
            // = (2, 1), (10, 5) goes to (-5, 10), (-10, 10) and back to (10, 10).
            float turn = layer->GetAngle() - m_Angle;
            CQuad q = layer->GetQuad();
            for (CVector2& c : q.Corners) {
                CVector2 r = RotateAbout(c, {0, 0}, turn);
                r = {r.X * f.X, r.Y * f.Y};
                c = RotateAbout(r, {0, 0}, -turn);
            }
            layer->SetQuad(q);
            CVector2 rel = RotateAbout(layer->GetPosition() - m_Position, {0, 0}, -m_Angle);
            rel = {rel.X * f.X, rel.Y * f.Y};
            layer->MoveTo(RotateAbout(rel, {0, 0}, m_Angle) + m_Position);
        }
    }
    m_DrawnSize = size;
}

void CClip::SetAngle(float radians) {
    if (m_AbsoluteTransform) {
        // Layers take the change, not the new angle: each keeps its own turn and also orbits the
        // clip position.
        float d = radians - m_Angle;
        for (auto& layer : m_Layers) {
            layer->SetAngle(layer->GetAngle() + d);
            layer->MoveTo(RotateAbout(layer->GetPosition(), m_Position, d));
        }
    }
    m_Angle = radians;
}

void CClip::SetMuted(bool muted) {
    m_Muted = muted;
    for (auto& layer : m_Layers) layer->SetMuted(muted);
}

void CClip::StopSounds() {
    for (auto& layer : m_Layers) layer->StopSounds();
}

// The first match wins. The clip keeps ownership, so the pointer dies with the next Clear, Load or
// assignment.
CClipObject* CClip::FindLayer(const CFixedString& name) {
    for (auto& layer : m_Layers)
        if (layer->GetName() == name) return layer.get();
    return nullptr;
}

const CClipObject* CClip::FindLayer(const CFixedString& name) const {
    for (const auto& layer : m_Layers)
        if (layer->GetName() == name) return layer.get();
    return nullptr;
}

}  // namespace kw::misc::anim
