#pragma once
// Shows one scene in a rectangle of the screen: a scale and an offset made
// from the view and scene sizes by a fit mode, drawing and updating the
// scene through them, converting points both ways, and hiding and showing
// scenes as the shown one changes.

#include "core/Geometry.h"
#include "graphics/Renderer.h"

namespace qe {

class CScene;

class CSceneView {
public:
    enum FitMode : int { kStretch = 0, kFitWorkArea = 1 };

    CSceneView() = default;
    virtual ~CSceneView() = default;

    virtual void Draw(kw::graphics::CRenderer& renderer);
    virtual void Update();
    virtual kw::core::CVector2 SceneToView(const kw::core::CVector2& p) const;
    virtual kw::core::CVector2 ViewToScene(const kw::core::CVector2& p) const;
    // Hides the shown scene (pausing its videos unless the new one is a
    // close-up), then shows the new one and fits it.
    virtual void SetScene(CScene* scene);

    void SetViewSize(int width, int height);
    void SetFitMode(int mode);
    CScene* GetScene() const { return m_Scene; }
    kw::core::CPoint GetViewSize() const { return m_ViewSize; }
    // Stores the scene without hiding or showing anything.
    void SetSceneRaw(CScene* scene) { m_Scene = scene; }
    const kw::core::CVector2& GetScale() const { return m_Scale; }
    kw::core::CPoint GetOffset() const { return m_Offset; }
    int GetFitMode() const { return m_FitMode; }

private:
    void UpdateFit();

    CScene* m_Scene = nullptr;
    kw::core::CPoint m_ViewSize;
    kw::core::CVector2 m_Scale{1.0f, 1.0f};
    kw::core::CPoint m_Offset;
    int m_FitMode = kStretch;
};

}  // namespace qe
