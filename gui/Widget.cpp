/*
 * Keeps a tree of widgets and passes frames and input through it. Each widget holds its children
 * by descending layer: walking forward meets the front child first, as input needs, and walking
 * backward paints from the back. UpdateTree detaches the children that RemoveChild flagged,
 * advances effects, recurses and re-sorts last, so a drawing that follows sees the new order.
 * Input enters through the Dispatch functions, which call a child's handler, whose default
 * dispatches one level further down. Children are held by counted handles but the parent link is a
 * plain pointer, so detaching and destruction must clear it.
 */
#include "gui/Widget.h"

#include <algorithm>
#include <cmath>

#include "core/Application.h"
#include "gui/SettingsRead.h"
#include "graphics/Renderer.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;

void ReadInsets(const CSettingsGroup* group, SInsets& insets) {
    if (!group) return;
    ReadFloat(*group, "left", insets.left);
    ReadFloat(*group, "top", insets.top);
    ReadFloat(*group, "right", insets.right);
    ReadFloat(*group, "bottom", insets.bottom);
}

namespace {

bool g_DebugRenderKnown = false;
bool g_DebugRender = false;

// Asks the settings at most once and keeps the answer. SetDebugRender also marks the value as
// known, so a call to it wins over the settings.
bool DebugRender() {
    if (!g_DebugRenderKnown) {
        g_DebugRenderKnown = true;
        if (kw::core::TheApplication)
            g_DebugRender = kw::core::TheApplication->GetSettings()
                                .GetChild(CFixedString("settings"))
                                ->GetBool(CFixedString("debug_render"));
    }
    return g_DebugRender;
}

// Adds half a unit away from zero before truncating: 2.5 becomes 3 and -2.5 becomes -3.
int RoundHalfAway(float v) { return kw::core::TruncateToInt(v > 0 ? v + 0.5f : v - 0.5f); }

// GetSize and GetInsets return references, so the zero values for removed widgets must outlive the
// call.
const CVector2 kZeroSize;
const SInsets kZeroInsets;

}  // namespace

void CBaseWidget::SetDebugRender(bool on) {
    g_DebugRenderKnown = true;
    g_DebugRender = on;
}

CBaseWidget::CBaseWidget(const CFixedString& name) : m_Name(name) {}

// Other handles can keep a child alive after this widget is gone, so its plain parent pointer is
// cleared. The comparison spares a child that has since been given another parent.
CBaseWidget::~CBaseWidget() {
    for (const WidgetHandle& child : m_Children)
        if (child && child->m_Parent == this) child->m_Parent = nullptr;
}

void CBaseWidget::SetPosition(float x, float y) { m_Position = CVector2(x, y); }

const CVector2& CBaseWidget::GetSize() const { return IsRemoved() ? kZeroSize : m_Size; }

const SInsets& CBaseWidget::GetInsets() const { return IsRemoved() ? kZeroInsets : m_Insets; }

// The layout box is distributed and arranged even when the size stays the same; children hear of
// the change only when it differs. They get the old size because OnParentResized works out their
// margins and scale from it.
void CBaseWidget::SetSize(float width, float height) {
    const CVector2 old = m_Size;
    m_Size = CVector2(width, height);
    if (m_LayoutBox) {
        m_LayoutBox->Distribute();
        m_LayoutBox->Arrange(0, 0, true);
    }
    if (GetSize() == old) return;
    // A child may be detached meanwhile: walk a copy.
    std::vector<WidgetHandle> children = m_Children;
    for (const WidgetHandle& child : children)
        if (child) child->OnParentResized(old.X, old.Y);
}

void CBaseWidget::SetFlags(uint32_t flags) {
    const uint32_t old = m_Flags;
    // The hooks run before m_Flags is stored: inside them IsHidden and IsDisabled still give the
    // old state, and the argument carries the new one.
    if ((old ^ flags) & kWidgetHidden) OnHiddenChanged((flags & kWidgetHidden) != 0);
    if ((old ^ flags) & kWidgetDisabled) OnDisabledChanged((flags & kWidgetDisabled) != 0);
    m_Flags = flags;
}

void CBaseWidget::OnDescendantDetached(CWidget* widget) {
    if (CBaseWidget* parent = GetParentWidget()) parent->OnDescendantDetached(widget);
}

void CBaseWidget::AddChild(const WidgetHandle& child) {
    if (!child) return;
    // Adding a child twice changes nothing, not even its place.
    if (std::find(m_Children.begin(), m_Children.end(), child) != m_Children.end()) return;
    // Layer 0 means no layer chosen yet. The child takes that of the first child not at
    // 0xFFFFFFFF, or 1 if there is none. With children at layers 5 and 3 it gets 5 and goes in
    // front of the existing 5.
    if (child->m_Layer == 0) {
        uint32_t layer = 1;
        for (const WidgetHandle& c : m_Children)
            if (c->m_Layer != 0xFFFFFFFFu) {
                layer = c->m_Layer;
                break;
            }
        child->SetLayer(layer);
    }
    // Before the first child whose layer is not greater (descending list).
    auto at = std::lower_bound(m_Children.begin(), m_Children.end(), child->m_Layer,
                               [](const WidgetHandle& c, uint32_t layer) { return CompareLayers(c->m_Layer, layer); });
    m_Children.insert(at, child);
    child->SetParent(this);
}

// Only flags the child, so the list stays intact for whoever is walking it. Until
// DetachRemovedChildren runs, the child remains in the list but reports zero size and gets no
// dispatched input.
bool CBaseWidget::RemoveChild(CWidget* child) {
    if (!child || child->GetParent() != this) return false;
    child->AddFlags(kWidgetRemoved);
    return true;
}

// Detaches at once, unlike RemoveChild, and drops the layout box as well. It walks the live list,
// so nothing called from the loop may add or erase children here.
void CBaseWidget::RemoveAllChildren() {
    for (const WidgetHandle& child : m_Children) {
        OnDescendantDetached(child.get());
        child->ClearParent();
    }
    m_Children.clear();
    m_LayoutBox.reset();
}

void CBaseWidget::MoveChildBefore(CWidget* a, CWidget* b) {
    if (a == b || !a || !b) return;
    auto ia = std::find_if(m_Children.begin(), m_Children.end(), [a](const WidgetHandle& h) { return h.get() == a; });
    if (ia == m_Children.end()) return;
    // The list may hold the last reference to a, so this handle keeps it alive between erase and
    // insert.
    WidgetHandle keep = *ia;
    // Sharing the layer of b lets the new order survive SortChildren, which is stable.
    a->SetLayer(b->GetLayer());
    m_Children.erase(ia);
    // Searched only after the erase, which would have invalidated an earlier iterator.
    auto ib = std::find_if(m_Children.begin(), m_Children.end(), [b](const WidgetHandle& h) { return h.get() == b; });
    m_Children.insert(ib, keep);
}

// All direct children are compared before any subtree is entered, so a direct child wins over a
// deeper one of the same name. An empty handle means not found.
WidgetHandle CBaseWidget::FindChild(const CFixedString& name, bool recursive) const {
    const kw::core::InternedName wanted(name);
    for (const WidgetHandle& child : m_Children)
        if (child && child->m_Name == wanted) return child;
    if (recursive)
        for (const WidgetHandle& child : m_Children)
            if (child)
                if (WidgetHandle found = child->FindChild(name, true)) return found;
    return {};
}

void CBaseWidget::DetachRemovedChildren() {
    // The index stays put after an erase, because the next child has moved into that slot.
    for (size_t i = 0; i < m_Children.size();) {
        WidgetHandle child = m_Children[i];
        if (!child || !child->IsRemoved()) {
            ++i;
            continue;
        }
        // Reported while the parent link still stands; the local handle keeps the child alive
        // through the erase below.
        OnDescendantDetached(child.get());
        child->ClearParent();
        if (m_LayoutBox && child->m_LayoutBox) m_LayoutBox->RemoveItem(child->m_LayoutBox.get());
        m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CBaseWidget::SortChildren() {
    // Stable, so children of equal layer keep the order that AddChild and MoveChildBefore gave
    // them.
    std::stable_sort(m_Children.begin(), m_Children.end(),
                     [](const WidgetHandle& a, const WidgetHandle& b) { return CompareLayers(a->m_Layer, b->m_Layer); });
    m_ResortPending = false;
}

void CBaseWidget::UpdateTree() {
    DetachRemovedChildren();
    // Finished effects go before the update, so one that finishes during its Update below still
    // takes part in a drawing before the next UpdateTree.
    m_Effects.erase(std::remove_if(m_Effects.begin(), m_Effects.end(),
                                   [](const EffectHandle& e) { return !e || e->IsFinished(); }),
                    m_Effects.end());
    // Effects and children are walked as copies, since an Update may change either list.
    std::vector<EffectHandle> effects = m_Effects;
    for (const EffectHandle& e : effects) e->Update(*this);
    std::vector<WidgetHandle> children = m_Children;
    for (const WidgetHandle& child : children) child->UpdateTree();
    // Disabling stops only this widget's own Update; its effects and children have already been
    // updated.
    if (!IsDisabled()) Update();
    if (m_ResortPending) SortChildren();
}

void CBaseWidget::Draw(CRenderer& renderer) {
    kw::graphics::CRenderStateGuard guard(renderer);
    CVector2 offset = m_Position;
    // Whole units unless kWidgetKeepFraction is set; truncation goes toward zero, so 10.7 becomes
    // 10 and -3.5 becomes -3.
    if (!(m_Flags & kWidgetKeepFraction)) offset = CVector2(std::trunc(offset.X), std::trunc(offset.Y));
    renderer.MultiplyTransform(m_Transform.Multiply(Matrix3::MakeTranslation(offset.X, offset.Y)));
    renderer.SetColor(renderer.GetColor() * m_Color);
    // The clip comes after the transform, so the rectangle is given in this widget's own space and
    // turns and scales with it.
    if (m_Flags & kWidgetClip) renderer.IntersectClip(CQuad::FromRect(0, 0, m_Size.X, m_Size.Y));
    // Both hooks run in list order, not nested, and over the live list: they must not add or clear
    // effects of this widget.
    for (const EffectHandle& e : m_Effects) e->BeforeRender(renderer);
    Render(renderer);
    for (const EffectHandle& e : m_Effects) e->AfterRender(renderer);
}

void CBaseWidget::Render(CRenderer& renderer) {
    if (DebugRender()) {
        // The outline is drawn under the widget's transform, so the size is divided by the scale
        // to cancel it: with a scale of 2 a width of 100 is drawn as 50. A zero scale gives 0
        // instead of a division by zero.
        const float sx = std::sqrt(m_Transform[0] * m_Transform[0] + m_Transform[1] * m_Transform[1] +
                                   m_Transform[2] * m_Transform[2]);
        const float sy = std::sqrt(m_Transform[3] * m_Transform[3] + m_Transform[4] * m_Transform[4] +
                                   m_Transform[5] * m_Transform[5]);
        const float w = sx != 0 ? m_Size.X / sx : 0, h = sy != 0 ? m_Size.Y / sy : 0;
        renderer.DrawLine({0, 0}, {w, 0}, m_Color);
        renderer.DrawLine({w, 0}, {w, h}, m_Color);
        renderer.DrawLine({w, h}, {0, h}, m_Color);
        renderer.DrawLine({0, h}, {0, 0}, m_Color);
    }
    // Children under one that covers this widget with opaque pixels would not show.
    const auto cover = FindCover(renderer);
    // The back of the list is the lowest layer. Painting starts at the cover if there is one,
    // otherwise at the very back.
    for (auto it = cover != m_Children.crend() ? cover : m_Children.crbegin(); it != m_Children.crend(); ++it)
        if (*it && !(*it)->IsHidden()) (*it)->Draw(renderer);
}

// Comparisons are exact: a child off by a fraction of a unit, or with any effect attached, does
// not count as a cover and everything under it is painted.
bool CBaseWidget::Covers(const CWidget* c) const {
    return c && c->IsOpaque() && !c->IsHidden() && !c->IsRemoved() && c->GetPosition() == CVector2() &&
           c->CBaseWidget::GetSize() == GetSize() && c->GetTransform() == Matrix3() && c->GetEffects().empty();
}

std::vector<WidgetHandle>::const_reverse_iterator CBaseWidget::FindCover(const CRenderer& renderer) const {
    auto cover = m_Children.crend();
    // Another blend mode or a pixel shader could let what lies beneath show through, so nothing is
    // skipped then.
    if (renderer.GetBlendMode() != kw::graphics::BlendNormal || renderer.GetPixelShader()) return cover;
    // Only where nothing can be drawn outside this widget's rectangle: it
    // clips, or it is a top-level widget over the whole design space (what
    // lies outside falls outside the view).
    const kw::core::CPoint design = renderer.GetSourceSize();
    const bool bounded = (m_Flags & kWidgetClip) ||
                         (!GetParentWidget() && m_Position == CVector2() && m_Transform == Matrix3() &&
                          GetSize() == CVector2(float(design.X), float(design.Y)));
    if (!bounded) return cover;
    // Runs from back to front without stopping at a match, so the topmost cover wins: with covers
    // at layers 1 and 3, painting starts at 3.
    for (auto it = m_Children.crbegin(); it != m_Children.crend(); ++it)
        if (Covers(it->get())) cover = it;
    return cover;
}

bool CBaseWidget::IsCoveredByChild(const CRenderer& renderer) const { return FindCover(renderer) != m_Children.crend(); }

// A removed widget has zero size here, so no point hits it.
bool CBaseWidget::HitTest(const CPoint& pt) const {
    const CVector2& size = GetSize();
    return kw::core::CRect(0, 0, size.X, size.Y).Contains(pt.X, pt.Y);
}

// Fits the boxes again before placing them, whereas ArrangeLayout only places them with the sizes
// they have.
void CBaseWidget::UpdateLayout() {
    if (m_LayoutBox) m_LayoutBox->Relayout();
}

void CBaseWidget::ArrangeLayout() {
    if (m_LayoutBox) m_LayoutBox->Arrange(0, 0, true);
}

void CBaseWidget::AddEffect(const EffectHandle& effect) {
    if (!effect) return;
    // Listed before Attach, so the effect can already be found in GetEffects from there.
    m_Effects.push_back(effect);
    effect->Attach(*this);
}

// Worked out afresh on each call by walking the whole subtree, so there is no cached mask to
// refresh when children change. The cast is needed because only CWidget has a mask of its own.
uint32_t CBaseWidget::GetEventMaskUnion() const {
    uint32_t mask = 0;
    if (auto* self = dynamic_cast<const CWidget*>(this)) mask = self->m_EventMask;
    for (const WidgetHandle& child : m_Children)
        if (child) mask |= child->GetEventMaskUnion();
    return mask;
}

// Undoes LocalToParent in reverse order. With position 10 and scale 2, 25 becomes 15, then 7.5,
// rounded to 8; LocalToParent turns 8 into 26, so a round trip need not return the same point.
CPoint CBaseWidget::ScreenToLocal(const CPoint& pt) const {
    CVector2 v(static_cast<float>(pt.X) - m_Position.X, static_cast<float>(pt.Y) - m_Position.Y);
    v.Transform(Matrix3::Inverse(m_Transform));
    return CPoint(RoundHalfAway(v.X), RoundHalfAway(v.Y));
}

CPoint CBaseWidget::LocalToParent(const CPoint& pt) const {
    CVector2 v(static_cast<float>(pt.X), static_cast<float>(pt.Y));
    v.Transform(m_Transform);
    v += m_Position;
    return CPoint(RoundHalfAway(v.X), RoundHalfAway(v.Y));
}

// In the parent's space like LocalToParent, but not rounded.
CQuad CBaseWidget::GetQuad() const {
    CQuad q = CQuad::FromRect(0, 0, m_Size.X, m_Size.Y).Transform(m_Transform);
    q += m_Position;
    return q;
}

void CBaseWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const std::string& id = node.GetAttribute(CFixedString("id"));
    if (!id.empty()) m_Name = kw::core::InternedName(std::string_view(id));
    // Starting from the current position lets a missing key keep its value. The result is stored
    // directly, so SetPosition overrides do not run.
    float x = m_Position.X, y = m_Position.Y;
    ReadFloat(node, "x", x);
    ReadFloat(node, "y", y);
    m_Position = CVector2(x, y);
    node.QueryColor(CFixedString("color"), m_Color);
    m_LayoutBox = LayoutBoxPtr(new CLayoutBox(this));
    m_LayoutBox->Load(node, templates, this);
    std::u16string tip;
    // Comes after the layout is loaded, so the helper is placed ahead of children of its layer
    // that are already there. Its anchors follow later size changes.
    if (QueryWText(node, "tool_tip_text", tip) && !tip.empty()) SetToolTip(tip);
}

// Dispatch.

template <class Call, class Base>
bool CBaseWidget::Dispatch(const CPoint& pt, bool phase, uint32_t bit, Call call, Base base) {
    // Handlers may add or detach children: walk a copy.
    std::vector<WidgetHandle> children = m_Children;
    // The first pass offers the point to the children under it, front first, and ends at the first
    // that takes it. The event mask is not consulted, and hidden children are still asked.
    if (!phase) {
        for (const WidgetHandle& c : children) {
            // The flags are read live, so a child that an earlier handler removed or disabled is
            // passed over although the copy still holds it.
            if (!c || (c->m_Flags & (kWidgetDisabled | kWidgetRemoved))) continue;
            const CPoint q = c->ScreenToLocal(pt);
            if (!c->HitTest(q)) continue;
            if (call(*c, q)) return true;
        }
        return false;
    }
    // The second pass has no hit test and no early end: each subscribed subtree hears the event
    // even after one has taken it, which lets a widget notice a pointer outside it.
    bool taken = false;
    for (const WidgetHandle& c : children) {
        if (!c || (c->m_Flags & (kWidgetDisabled | kWidgetRemoved))) continue;
        if (!(c->GetEventMaskUnion() & bit)) continue;
        const CPoint q = c->ScreenToLocal(pt);
        // A subscribed child gets its virtual handler and must pass the event on itself if its
        // children need it. Otherwise the base dispatcher goes straight to the children, bypassing
        // the child's own override.
        if (c->m_EventMask & bit) {
            if (call(*c, q)) taken = true;
        } else if (base(*c, q)) {
            taken = true;
        }
    }
    return taken;
}

// The first lambda calls the virtual handler, the second the plain dispatcher one level down. The
// dispatchers below follow the same pattern and differ in their mask bit and arguments.
bool CBaseWidget::DispatchMouseMove(const CPoint& pt, int mods, bool phase) {
    return Dispatch(
        pt, phase, kEventMouseMove, [&](CWidget& c, const CPoint& q) { return c.OnMouseMove(q, mods, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchMouseMove(q, mods, phase); });
}

bool CBaseWidget::DispatchMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    return Dispatch(
        pt, phase, kEventMouseDown,
        [&](CWidget& c, const CPoint& q) { return c.OnMouseDown(q, button, mods, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchMouseDown(q, button, mods, phase); });
}

bool CBaseWidget::DispatchMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    return Dispatch(
        pt, phase, kEventMouseUp, [&](CWidget& c, const CPoint& q) { return c.OnMouseUp(q, button, mods, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchMouseUp(q, button, mods, phase); });
}

bool CBaseWidget::DispatchMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
    return Dispatch(
        pt, phase, kEventDoubleClick,
        [&](CWidget& c, const CPoint& q) { return c.OnMouseDoubleClick(q, mods, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchMouseDoubleClick(q, mods, phase); });
}

bool CBaseWidget::DispatchMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
    return Dispatch(
        pt, phase, kEventWheel, [&](CWidget& c, const CPoint& q) { return c.OnMouseWheel(q, notches, mods, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchMouseWheel(q, notches, mods, phase); });
}

bool CBaseWidget::DispatchPointerEvent1(const CPoint& pt, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1, [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent1(q, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent1(q, phase); });
}

bool CBaseWidget::DispatchPointerEvent2(const CPoint& pt, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 1, [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent2(q, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent2(q, phase); });
}

bool CBaseWidget::DispatchPointerEvent3(const CPoint& pt, int a, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 2, [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent3(q, a, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent3(q, a, phase); });
}

bool CBaseWidget::DispatchPointerEvent4(const CPoint& pt, int a, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 3, [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent4(q, a, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent4(q, a, phase); });
}

bool CBaseWidget::DispatchPointerEvent5(const CPoint& pt, float a, float b, int c3, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 4,
        [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent5(q, a, b, c3, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent5(q, a, b, c3, phase); });
}

bool CBaseWidget::DispatchPointerEvent6(const CPoint& pt, float a, float b, int c3, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 5,
        [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent6(q, a, b, c3, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent6(q, a, b, c3, phase); });
}

// The shift is the event number less one: 0x200 << 6 is 0x8000.
bool CBaseWidget::DispatchPointerEvent7(const CPoint& pt, float a, int b, bool phase) {
    return Dispatch(
        pt, phase, kEventPointer1 << 6, [&](CWidget& c, const CPoint& q) { return c.OnPointerEvent7(q, a, b, phase); },
        [&](CWidget& c, const CPoint& q) { return c.DispatchPointerEvent7(q, a, b, phase); });
}

// Keys have no position, so they go to each enabled child whose subtree subscribes to the bit.
// Results are dropped and the return is false, so no child can keep a key from its siblings. The
// value of which picks the handler: 0 character, 1 key down, otherwise key up.
bool CBaseWidget::BroadcastKey(uint32_t bit, int which, int key, int mods, uint32_t raw) {
    std::vector<WidgetHandle> children = m_Children;
    for (const WidgetHandle& c : children) {
        if (!c || (c->m_Flags & (kWidgetDisabled | kWidgetRemoved))) continue;
        if (!(c->GetEventMaskUnion() & bit)) continue;
        if (which == 0) c->OnChar(static_cast<char16_t>(key), mods, raw, true);
        else if (which == 1) c->OnKeyDown(key, mods, raw, true);
        else c->OnKeyUp(key, mods, raw, true);
    }
    return false;
}

bool CBaseWidget::OnChar(char16_t character, int mods, uint32_t raw, bool) {
    return BroadcastKey(kEventChar, 0, character, mods, raw);
}

bool CBaseWidget::OnKeyDown(int key, int mods, uint32_t raw, bool) {
    return BroadcastKey(kEventKeyDown, 1, key, mods, raw);
}

bool CBaseWidget::OnKeyUp(int key, int mods, uint32_t raw, bool) { return BroadcastKey(kEventKeyUp, 2, key, mods, raw); }

// CWidget.

CWidget::CWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CBaseWidget(name), m_Layer(layer), m_EventMask(eventMask) {}

CWidget::~CWidget() = default;

// Adds up positions only; transforms of the ancestors do not enter. A widget at (5, 5) in a parent
// at (10, 20) gives (15, 25).
CVector2 CWidget::GetAbsolutePosition(bool toRoot) const {
    if (!m_Parent) return m_Position;
    return m_Position + m_Parent->GetAbsolutePosition(toRoot);
}

void CWidget::SetFocus(CWidget* widget) {
    if (m_Parent) m_Parent->SetFocus(widget);
}

// Climbs until an ancestor overrides it; without a parent the event ends here.
void CWidget::OnEvent(const char* name, CBaseWidget* sender) {
    if (m_Parent) m_Parent->OnEvent(name, sender);
}

void CWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    CBaseWidget::LoadFromSettings(node, templates);
    int layer = static_cast<int>(m_Layer);
    // Stored without SetLayer, so no re-sort is requested; AddChild reads the layer when it places
    // the widget. A value of -1 becomes 0xFFFFFFFF, the layer AddChild does not hand on to others.
    if (ReadInt(node, "layer", layer)) m_Layer = static_cast<uint32_t>(layer);
}

void CWidget::SetLayer(uint32_t layer) {
    m_Layer = layer;
    // The parent only notes that a sort is due and does it at the end of its UpdateTree, so a
    // layer can change while the children are being walked.
    if (m_Parent) m_Parent->OnChildLayerChanged(this);
}

void CWidget::OnParentResized(float oldWidth, float oldHeight) {
    if (!m_Parent) return;
    const CVector2 parent = m_Parent->GetSize();
    float x = m_Position.X, y = m_Position.Y, w = m_Size.X, h = m_Size.Y;
    auto axis = [](uint32_t anchors, uint32_t low, uint32_t high, float newSize, float oldSize, float& pos,
                   float& size) {
        const bool a = (anchors & low) != 0, b = (anchors & high) != 0;
        // Take a parent growing from 200 to 300 and a child at 10 with size 50, so the far margin
        // is 140. Anchored on both sides the child keeps both margins and its size becomes 150; on
        // the far side only, it moves to 110.
        if (a && b) size = newSize - (oldSize - (pos + size)) - pos;
        else if (b) pos = newSize - (oldSize - (pos + size)) - size;
        else if (!a && oldSize != 0) {
            // With neither anchor, position and size scale with the parent: in the same example by
            // 1.5, to 15 and 75. An old size of 0 has no ratio and changes nothing, and the near
            // anchor alone leaves both as they are.
            const float k = newSize / oldSize;
            pos *= k;
            size *= k;
        }
    };
    axis(m_Anchors, kAnchorLeft, kAnchorRight, parent.X, oldWidth, x, w);
    axis(m_Anchors, kAnchorTop, kAnchorBottom, parent.Y, oldHeight, y, h);
    // The virtual setters run only on a real change; SetSize then carries the resize on to this
    // widget's own children.
    if (x != m_Position.X || y != m_Position.Y) SetPosition(x, y);
    if (w != m_Size.X || h != m_Size.Y) SetSize(w, h);
}

}  // namespace kw::gui
