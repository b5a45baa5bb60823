#pragma once
// The widget tree: CBaseWidget (name, position, size, transform, colour,
// flags, insets, children ordered by layer, layout box, effects) and the
// leaf base CWidget (parent, layer, event mask, anchors, focus); the per-frame
// update, drawing, coordinate conversions, loading from a layout element,
// named events climbing to the window, and the two-phase input dispatch.
//
// Drawing: the GUI draws with the concrete renderer, kw::graphics::CRenderer
// (images, nine-slice, text, clip). Every Draw/Render takes it by reference;
// the GUI manager finds it once behind the application's renderer interface.
//
// Parents: GetParentWidget is the one virtual way up the tree; a widget
// answers its parent, a window the window that shows it as its child window.
//
// Main thread only; reference counts are not atomic.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/Geometry.h"
#include "core/InternedName.h"
#include "core/Settings.h"
#include "gui/RefCounted.h"

namespace kw::graphics {
class CRenderer;
}

namespace kw::gui {

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CQuad;
using kw::core::CVector2;
using kw::core::Matrix3;
using kw::graphics::CRenderer;

class CBaseWidget;
class CWidget;
using WidgetHandle = boost::intrusive_ptr<CWidget>;

// Widget flags.
constexpr uint32_t kWidgetHidden = 0x1;
constexpr uint32_t kWidgetDisabled = 0x2;
constexpr uint32_t kWidgetClip = 0x4;
constexpr uint32_t kWidgetRemoved = 0x8;
constexpr uint32_t kWidgetKeepFraction = 0x10;

// Event mask bits.
constexpr uint32_t kEventChar = 0x1;
constexpr uint32_t kEventKeyDown = 0x2;
constexpr uint32_t kEventKeyUp = 0x4;
constexpr uint32_t kEventMouseMove = 0x8;
constexpr uint32_t kEventMouseDown = 0x20;
constexpr uint32_t kEventMouseUp = 0x40;
constexpr uint32_t kEventDoubleClick = 0x80;
constexpr uint32_t kEventWheel = 0x100;
constexpr uint32_t kEventPointer1 = 0x200;  // 0x200 << (n - 1) for pointer event n

// Anchors.
constexpr uint32_t kAnchorLeft = 0x1;
constexpr uint32_t kAnchorRight = 0x2;
constexpr uint32_t kAnchorTop = 0x4;
constexpr uint32_t kAnchorBottom = 0x8;
constexpr uint32_t kAnchorAll = 0xF;

struct SInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const SInsets&) const = default;
};

// The "left", "top", "right" and "bottom" keys of a layout group into the
// insets: a missing or malformed key keeps its value, no group changes none.
void ReadInsets(const kw::core::CSettingsGroup* group, SInsets& insets);

class CWidgetEffect : public kw::misc::CRefCountedObj {
public:
    virtual void Attach(CBaseWidget& widget) {}
    virtual void Update(CBaseWidget& widget) {}
    virtual void BeforeRender(CRenderer& renderer) {}
    virtual void AfterRender(CRenderer& renderer) {}
    bool IsFinished() const { return m_Finished; }

protected:
    bool m_Finished = false;
};
using EffectHandle = boost::intrusive_ptr<CWidgetEffect>;

class CBaseWidget : public kw::misc::CRefCountedObj {
public:
    class CLayoutBox;
    using LayoutBoxPtr = boost::shared_ptr<CLayoutBox>;

    explicit CBaseWidget(const kw::core::CFixedString& name);
    ~CBaseWidget() override;

    const kw::core::InternedName& GetName() const { return m_Name; }
    void SetName(const kw::core::CFixedString& name) { m_Name = kw::core::InternedName(name); }

    virtual void SetPosition(float x, float y);
    virtual CVector2 GetAbsolutePosition(bool toRoot) const = 0;
    virtual void SetSize(float width, float height);
    virtual CVector2 GetPreferredSize() const { return {}; }
    virtual void SetTransform(const Matrix3& m) { m_Transform = m; }
    virtual void SetColor(const CColor& color) { m_Color = color; }
    virtual void SetFocus(CWidget* widget) {}
    virtual void OnEvent(const char* name, CBaseWidget* sender) {}
    virtual void OnChildLayerChanged(CWidget* child) { m_ResortPending = true; }
    virtual void OnHiddenChanged(bool hidden) {}
    virtual void OnDisabledChanged(bool disabled) {}

    virtual bool OnChar(char16_t character, int mods, uint32_t raw, bool phase);
    virtual bool OnKeyDown(int key, int mods, uint32_t raw, bool phase);
    virtual bool OnKeyUp(int key, int mods, uint32_t raw, bool phase);
    virtual bool OnMouseMove(const CPoint& pt, int mods, bool phase) { return DispatchMouseMove(pt, mods, phase); }
    virtual bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
        return DispatchMouseDown(pt, button, mods, phase);
    }
    virtual bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
        return DispatchMouseUp(pt, button, mods, phase);
    }
    virtual bool OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
        return DispatchMouseDoubleClick(pt, mods, phase);
    }
    virtual bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
        return DispatchMouseWheel(pt, notches, mods, phase);
    }
    virtual bool OnPointerEvent1(const CPoint& pt, bool phase) { return DispatchPointerEvent1(pt, phase); }
    virtual bool OnPointerEvent2(const CPoint& pt, bool phase) { return DispatchPointerEvent2(pt, phase); }
    virtual bool OnPointerEvent3(const CPoint& pt, int a, bool phase) { return DispatchPointerEvent3(pt, a, phase); }
    virtual bool OnPointerEvent4(const CPoint& pt, int a, bool phase) { return DispatchPointerEvent4(pt, a, phase); }
    virtual bool OnPointerEvent5(const CPoint& pt, float a, float b, int c, bool phase) {
        return DispatchPointerEvent5(pt, a, b, c, phase);
    }
    virtual bool OnPointerEvent6(const CPoint& pt, float a, float b, int c, bool phase) {
        return DispatchPointerEvent6(pt, a, b, c, phase);
    }
    virtual bool OnPointerEvent7(const CPoint& pt, float a, int b, bool phase) {
        return DispatchPointerEvent7(pt, a, b, phase);
    }

    virtual void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates);
    // 0 <= x < width and 0 <= y < height, the size truncated to integers.
    virtual bool HitTest(const CPoint& pt) const;
    // The debug outline, then the children that are not hidden, lowest layer first.
    virtual void Render(CRenderer& renderer);
    virtual void Update() {}

    // The widget above this one: a widget's parent, a window's parent window.
    virtual CBaseWidget* GetParentWidget() const { return nullptr; }
    // A widget of this subtree (or the subtree itself) is being detached;
    // climbs to the window, which drops a focus inside it.
    virtual void OnDescendantDetached(CWidget* widget);

    // Fields.
    const CVector2& GetPosition() const { return m_Position; }
    // (0, 0) while the widget is flagged removed.
    const CVector2& GetSize() const;
    const Matrix3& GetTransform() const { return m_Transform; }
    const CColor& GetColor() const { return m_Color; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags);
    void AddFlags(uint32_t bits) { SetFlags(m_Flags | bits); }
    void RemoveFlags(uint32_t bits) { SetFlags(m_Flags & ~bits); }
    bool IsHidden() const { return (m_Flags & kWidgetHidden) != 0; }
    bool IsDisabled() const { return (m_Flags & kWidgetDisabled) != 0; }
    bool IsRemoved() const { return (m_Flags & kWidgetRemoved) != 0; }
    // All zero while the widget is flagged removed.
    const SInsets& GetInsets() const;
    void SetInsets(float left, float right, float top, float bottom) { m_Insets = {left, right, top, bottom}; }

    // Tree.
    void AddChild(const WidgetHandle& child);
    // Flags the child removed; it is detached at this widget's next update.
    bool RemoveChild(CWidget* child);
    bool RemoveChild(const WidgetHandle& child) { return RemoveChild(child.get()); }
    void RemoveAllChildren();
    void MoveChildBefore(CWidget* a, CWidget* b);
    WidgetHandle FindChild(const kw::core::CFixedString& name, bool recursive) const;
    WidgetHandle FindChildConst(const kw::core::CFixedString& name, bool recursive) const {
        return FindChild(name, recursive);
    }
    const std::vector<WidgetHandle>& GetChildren() const { return m_Children; }
    // The widget's Render fills its whole rectangle with opaque pixels (in
    // normal blending, without pixel shader): what lies under it is not drawn.
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    bool IsOpaque() const { return m_Opaque; }
    // True when a shown opaque child covers this widget exactly (at the
    // origin, of this widget's size, untransformed, without effects), the
    // renderer blends normally and nothing drawn here can reach outside the
    // widget (it clips, or it is top-level over the whole design space):
    // this widget's own drawing and its children under the cover would not
    // show.
    bool IsCoveredByChild(const CRenderer& renderer) const;
    static bool CompareLayers(uint32_t a, uint32_t b) { return a > b; }

    void UpdateTree();
    void Draw(CRenderer& renderer);

    const LayoutBoxPtr& GetLayoutBox() const { return m_LayoutBox; }
    void UpdateLayout();
    void ArrangeLayout();

    // Covers the widget with a tooltip helper (ToolTipHelperWidget.cpp).
    void SetToolTip(const std::u16string& text);
    void AddEffect(const EffectHandle& effect);
    const std::vector<EffectHandle>& GetEffects() const { return m_Effects; }
    void ClearEffects() { m_Effects.clear(); }

    uint32_t GetEventMaskUnion() const;
    // Parent space to own space: minus the position, inverse transform,
    // rounded to nearest with halves away from zero.
    CPoint ScreenToLocal(const CPoint& pt) const;
    CPoint LocalToParent(const CPoint& pt) const;
    CQuad GetQuad() const;

    // Base dispatchers of the point inputs (phase false: hit-tested front to
    // back until taken; true: broadcast to subscribed subtrees).
    bool DispatchMouseMove(const CPoint& pt, int mods, bool phase);
    bool DispatchMouseDown(const CPoint& pt, int button, int mods, bool phase);
    bool DispatchMouseUp(const CPoint& pt, int button, int mods, bool phase);
    bool DispatchMouseDoubleClick(const CPoint& pt, int mods, bool phase);
    bool DispatchMouseWheel(const CPoint& pt, int notches, int mods, bool phase);
    bool DispatchPointerEvent1(const CPoint& pt, bool phase);
    bool DispatchPointerEvent2(const CPoint& pt, bool phase);
    bool DispatchPointerEvent3(const CPoint& pt, int a, bool phase);
    bool DispatchPointerEvent4(const CPoint& pt, int a, bool phase);
    bool DispatchPointerEvent5(const CPoint& pt, float a, float b, int c, bool phase);
    bool DispatchPointerEvent6(const CPoint& pt, float a, float b, int c, bool phase);
    bool DispatchPointerEvent7(const CPoint& pt, float a, int b, bool phase);

    // Whether the debug outline is drawn ("debug_render" of the settings).
    static void SetDebugRender(bool on);

protected:
    void DetachRemovedChildren();
    void SortChildren();

    template <class Call, class Base>
    bool Dispatch(const CPoint& pt, bool phase, uint32_t bit, Call call, Base base);
    bool BroadcastKey(uint32_t bit, int which, int key, int mods, uint32_t raw);

    kw::core::InternedName m_Name;
    CVector2 m_Position;
    CVector2 m_Size;
    Matrix3 m_Transform;
    CColor m_Color;
    uint32_t m_Flags = 0;
    SInsets m_Insets;
    std::vector<WidgetHandle> m_Children;
    LayoutBoxPtr m_LayoutBox;
    bool m_ResortPending = false;
    bool m_Opaque = false;
    std::vector<EffectHandle> m_Effects;

    bool Covers(const CWidget* child) const;
    // The last drawn child that covers this widget with opaque pixels, or
    // the end of the drawing order.
    std::vector<WidgetHandle>::const_reverse_iterator FindCover(const CRenderer& renderer) const;
};

class CWidget : public CBaseWidget {
public:
    CWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CWidget() override;

    CVector2 GetAbsolutePosition(bool toRoot) const override;
    void SetFocus(CWidget* widget) override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    CBaseWidget* GetParentWidget() const override { return m_Parent; }

    virtual void SetParent(CBaseWidget* parent) { m_Parent = parent; }
    virtual void ClearParent() { m_Parent = nullptr; }
    virtual void SetFocused(bool focused) { m_Focused = focused; }
    virtual void OnParentResized(float oldWidth, float oldHeight);

    CBaseWidget* GetParent() const { return m_Parent; }
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint32_t GetEventMask() const { return m_EventMask; }
    uint32_t GetAnchors() const { return m_Anchors; }
    void SetAnchors(uint32_t anchors) { m_Anchors = anchors; }
    bool IsFocused() const { return m_Focused; }

protected:
    friend class CBaseWidget;
    CBaseWidget* m_Parent = nullptr;
    uint32_t m_Layer;
    uint32_t m_EventMask;
    uint32_t m_Anchors = kAnchorLeft | kAnchorTop;
    bool m_Focused = false;
};

// The box of the layout: stacks its items along one axis, shares free space
// by flex, aligns across and packs along. Sizes are floats; nothing rounds.
class CBaseWidget::CLayoutBox {
public:
    explicit CLayoutBox(CBaseWidget* owner) : m_Owner(owner) {}

    void Load(const kw::core::CSettingsGroup& element, const kw::core::CSettingsGroup& templates,
              CBaseWidget* ownerWidget);
    void Relayout() {
        Fit();
        Arrange(0, 0, true);
    }
    void Fit();
    void SetSize(float width, float height);
    void Distribute();
    void Arrange(float x, float y, bool asRoot);
    void SetMinSize(float width, float height);
    CVector2 Measure() const;
    void RemoveItem(const CLayoutBox* box);
    void AddItem(const LayoutBoxPtr& box) { m_Items.push_back(box); }

    CVector2 GetSize() const;
    SInsets GetInsets() const;
    void SetInsets(const SInsets& insets);
    const CVector2& GetMinSize() const { return m_MinSize; }
    unsigned GetFlex() const { return m_Flex; }
    void SetFlex(unsigned flex) { m_Flex = flex; }
    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
    bool IsAbsolute() const { return m_AbsolutePosition; }
    void SetAbsolute(bool absolute) { m_AbsolutePosition = absolute; }
    int GetPack() const { return m_Pack; }
    void SetPack(int pack) { m_Pack = pack; }
    int GetAlign() const { return m_Align; }
    void SetAlign(int align) { m_Align = align; }
    CBaseWidget* GetOwner() const { return m_Owner; }
    const std::vector<LayoutBoxPtr>& GetItems() const { return m_Items; }

private:
    CBaseWidget* m_Owner;
    std::vector<LayoutBoxPtr> m_Items;
    mutable CVector2 m_Size;
    CVector2 m_MinSize;
    bool m_Horizontal = true;
    bool m_AbsolutePosition = false;
    int m_Pack = 0;   // 0 start, 1 center, 2 end
    int m_Align = 0;  // 0 stretch, 1 start, 2 center, 3 end
    unsigned m_Flex = 0;
    mutable SInsets m_Insets;
};

// The nearest window above a widget (GetParentWidget chain), or null
// (Window.cpp).
class CBaseWindow;
CBaseWindow* FindEnclosingWindow(const CBaseWidget* widget);

}  // namespace kw::gui
