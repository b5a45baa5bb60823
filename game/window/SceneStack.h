#pragma once
// The level as the game window shows it: one main scene over the play area
// and up to five close-ups above it, each in a frame with a close button.
// Opens and closes scenes by name, routes clicks and hovers to the top
// scene and tells its owner when the top scene changes.

#include "core/Geometry.h"
#include "quest/SceneView.h"

#include <array>
#include <cstdint>

namespace qe {
class CQuestWorld;
class CScene;
}  // namespace qe

namespace game {

// What the scene stack tells the game around it.
class CSceneStackOwner {
public:
    virtual ~CSceneStackOwner() = default;
    // The top scene changed.
    virtual void OnSceneChanged() = 0;
    // A close-up was closed by name or by the player (the tutorial hears it).
    virtual void OnCloseScene(const char* name) = 0;
    // Any close-up closed (the hint button refreshes).
    virtual void OnCloseupClosed() = 0;
    // "click" in the "sound" group.
    virtual void PlayClick() = 0;
};

class CMinisceneView : public qe::CSceneView {
public:
    static constexpr int kInsetLeft = 50, kInsetRight = 50, kInsetTop = 58, kInsetBottom = 40;
    static constexpr int kDesignWidth = 1024, kDesignHeight = 768;

    void SetOwner(CSceneStackOwner* owner) { m_Owner = owner; }
    // The close button's image size (from its picture).
    void SetButtonSize(int width, int height) { m_ButtonSize = {width, height}; }

    void Draw(kw::graphics::CRenderer& renderer) override;
    kw::core::CVector2 SceneToView(const kw::core::CVector2& p) const override;
    kw::core::CVector2 ViewToScene(const kw::core::CVector2& p) const override;
    void SetScene(qe::CScene* scene) override;

    // Moves other's scene here as it is (still shown); other is left empty.
    void TakeSceneFrom(CMinisceneView& other);
    void Layout();
    void Resize();
    // On the close button or outside the frame: pressed state and a click.
    bool HitClose(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);
    bool IsFrameless() const;

    const kw::core::CRect& GetViewRect() const { return m_View; }
    const kw::core::CRect& GetFrameRect() const { return m_Frame; }
    const kw::core::CRect& GetCloseRect() const { return m_Close; }
    int32_t GetButtonState() const { return m_ButtonState; }

private:
    CSceneStackOwner* m_Owner = nullptr;
    int32_t m_ButtonState = 0;
    float m_Zoom = 1.0f;
    kw::core::CPoint m_ButtonSize;
    kw::core::CRect m_View, m_Frame, m_Close;
};

class CSceneStack {
public:
    static constexpr int kMaxCloseups = 5;
    static constexpr int32_t kCloseupFlag = 2;
    static constexpr int32_t kFramelessFlag = 4;

    CSceneStack();
    void SetWorld(qe::CQuestWorld* world, CSceneStackOwner* owner);
    // Hides every shown scene and empties the stack, telling no one: the
    // world they belong to is about to go.
    void ReleaseScenes();
    void SetButtonSize(int width, int height);

    // "Error" box and nothing opened for an unknown name.
    void OpenScene(const char* name);
    void OpenSceneRecord(qe::CScene* scene);
    void CloseScene(const char* name);
    void CloseSceneRecord(qe::CScene* scene);

    qe::CSceneView& GetTopView();
    qe::CSceneView& GetMainView() { return m_Main; }
    int GetOpenCount() const { return m_Open; }
    const CMinisceneView& GetCloseup(int index) const { return m_Closeups[size_t(index)]; }

    void Update();
    void Resize();
    // The first close-up drawn: the topmost framed one, else the top one;
    // -1 with none open.
    int GetDrawStart() const;
    void Render(kw::graphics::CRenderer& renderer);

    bool OnClick(kw::core::CPoint point, const char* heldItem);
    bool OnMouseMove(kw::core::CPoint point, const char* heldItem);

private:
    void CloseCloseupAt(int index);
    void Notify();
    bool ScriptBusy() const;

    qe::CQuestWorld* m_World = nullptr;
    CSceneStackOwner* m_Owner = nullptr;
    qe::CSceneView m_Main;
    std::array<CMinisceneView, kMaxCloseups> m_Closeups;
    int m_Open = 0;
};

}  // namespace game
