#pragma once
// Windows: widget tree roots with one modal child window, keyboard focus and
// the show/hide hooks (CBaseWindow), and the templated window of the layout
// files (CWindow): nine-slice background, sizes rounded to tile steps, open
// and close sounds, show and hide effects, dragging and the tooltip display.
//
// The focused widget is a plain pointer; it is cleared when the widget or an
// ancestor of it is detached from the tree, so it never dangles. A tooltip
// shown in a window is hidden when a child window opens over it.

#include <functional>
#include <map>
#include <string>

#include "core/ApplicationInterfaces.h"
#include "graphics/ImageInstance.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace kw::gui {

class CBaseWindow;
using WindowHandle = boost::intrusive_ptr<CBaseWindow>;

class CBaseWindow : public CBaseWidget, public kw::core::IGuiWindow {
public:
    explicit CBaseWindow(const kw::core::CFixedString& name);
    ~CBaseWindow() override;

    // kw::core::IGuiWindow
    void AddRef() override { CRefCountedObj::AddRef(); }
    void Release() override { CRefCountedObj::Release(); }
    kw::core::IGuiWindow* GetChildWindow() const override { return m_ChildWindow.get(); }

    CVector2 GetAbsolutePosition(bool toRoot) const override;
    void SetFocus(CWidget* widget) override;
    bool OnChar(char16_t character, int mods, uint32_t raw, bool phase) override;
    bool OnKeyDown(int key, int mods, uint32_t raw, bool phase) override;
    bool OnKeyUp(int key, int mods, uint32_t raw, bool phase) override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) override;
    bool OnPointerEvent1(const CPoint& pt, bool phase) override;
    bool OnPointerEvent2(const CPoint& pt, bool phase) override;
    bool OnPointerEvent3(const CPoint& pt, int a, bool phase) override;
    bool OnPointerEvent4(const CPoint& pt, int a, bool phase) override;
    bool OnPointerEvent5(const CPoint& pt, float a, float b, int c, bool phase) override;
    bool OnPointerEvent6(const CPoint& pt, float a, float b, int c, bool phase) override;
    bool OnPointerEvent7(const CPoint& pt, float a, int b, bool phase) override;
    void Render(CRenderer& renderer) override;
    void Update() override;
    CBaseWidget* GetParentWidget() const override { return m_ParentWindow; }
    void OnDescendantDetached(CWidget* widget) override;

    virtual void ShowChildWindow(const WindowHandle& window);
    virtual void CloseChildWindow();
    virtual void OnShow() {}
    // False keeps the window open; a removed child window is asked again
    // every frame.
    virtual bool OnHide() { return true; }

    const WindowHandle& GetChildWindowHandle() const { return m_ChildWindow; }
    void GetChildWindowHandle(WindowHandle& out) const { out = m_ChildWindow; }
    CBaseWindow* GetParentWindow() const { return m_ParentWindow; }
    CWidget* GetFocusedWidget() const { return m_Focused; }

protected:
    // The routing of a point input: to the child window (swallowed), else
    // the widget dispatch over the window's children.
    template <class Call, class Own>
    bool RoutePoint(const CPoint& pt, Call toChild, Own own);
    template <class Call, class Own>
    bool RouteKey(Call toChildOrFocus, Own broadcast);

    CBaseWindow* m_ParentWindow = nullptr;
    WindowHandle m_ChildWindow;
    CWidget* m_Focused = nullptr;
};

inline void intrusive_ptr_add_ref(CBaseWindow* window) { window->CRefCountedObj::AddRef(); }
inline void intrusive_ptr_release(CBaseWindow* window) { window->CRefCountedObj::Release(); }

// Window effects by name; nothing registers any, so lookups find nothing.
class CWindowEffectFactory {
public:
    using Creator = std::function<CWidgetEffect*()>;
    static CWindowEffectFactory& Instance();
    bool Register(const std::u16string& name, Creator creator);
    // Null for a name without a creator.
    CWidgetEffect* Create(const std::u16string& name) const;

private:
    std::map<std::u16string, Creator> m_Creators;
};

class CWindow : public CBaseWindow {
public:
    CWindow();
    CWindow(const kw::graphics::CImageInstance& image, const kw::core::CFixedString& name);
    ~CWindow() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void Update() override;
    void ShowChildWindow(const WindowHandle& window) override;
    void CloseChildWindow() override { CBaseWindow::CloseChildWindow(); }
    void OnShow() override;
    bool OnHide() override;

    void ShowToolTip(const CPoint& pt, const std::u16string& text);
    void HideToolTip();
    bool IsToolTipShown() const;
    CLabelWidget* GetToolTipLabel() const { return m_ToolTipLabel.get(); }
    void SetMoveable(bool moveable) { m_Moveable = moveable; }
    bool IsMoveable() const { return m_Moveable; }
    bool IsDragging() const { return m_Dragging; }
    CImageWidget* GetBackground() const { return m_Background.get(); }
    void SetTileSteps(int x, int y) {
        m_TileStepX = x;
        m_TileStepY = y;
    }

    // Loads the window of that id from the application's "GUI" and
    // "GUITemplates" groups and lays it out. A malformed number in the files
    // is reported ("Error") and the rest still loads.
    bool LoadById(const char* id);
    // The same from given groups (tests, the previewer).
    bool LoadFrom(const kw::core::CSettingsGroup& gui, const kw::core::CSettingsGroup& templates, const char* id);

protected:
    void SetBackground(const kw::graphics::CImageInstance& image);

    boost::intrusive_ptr<CImageWidget> m_Background;
    boost::intrusive_ptr<CImageWidget> m_ToolTipBackground;
    int m_ToolTipInsets[4] = {0, 0, 0, 0};  // left, right, top, bottom
    boost::intrusive_ptr<CLabelWidget> m_ToolTipLabel;
    bool m_Moveable = true;
    bool m_Dragging = false;
    CVector2 m_DragAnchor;
    std::u16string m_ShowEffect;
    std::u16string m_HideEffect;
    kw::core::CFixedString m_OpenSound;
    kw::core::CFixedString m_CloseSound;
    int m_TileStepX = 0;
    int m_TileStepY = 0;
};

// The design size windows are clamped into while dragged (the renderer's
// source size; 1024 x 768 without an application).
CPoint GetDesignSize();

}  // namespace kw::gui
