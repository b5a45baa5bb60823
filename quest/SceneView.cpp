/*
 * Maps one scene into a view rectangle through a scale and an offset, the offset counted in scene
 * units. SetViewSize, SetFitMode and SetScene recompute both, and drawing and the point
 * conversions use the stored pair. A null scene is allowed: updating and drawing then do nothing
 * and the fit stays as it was. The scene is held by plain pointer and not deleted here.
 */
#include "quest/SceneView.h"

#include "quest/Scene.h"

#include <cmath>
#include <limits>

namespace qe {

using kw::core::CPoint;
using kw::core::CVector2;
using kw::core::Matrix3;

namespace {

// A float truncated to an int, saturated (NaN gives 0).
int ToInt(double v) {
    // NaN is the one value unequal to itself. The range tests come before the cast because
    // converting an out-of-range double to int is undefined.
    if (!(v == v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}

}  // namespace

void CSceneView::SetViewSize(int width, int height) {
    m_ViewSize = {width, height};
    UpdateFit();
}

void CSceneView::SetFitMode(int mode) {
    m_FitMode = mode;
    UpdateFit();
}

void CSceneView::UpdateFit() {
    if (!m_Scene) return;
    CPoint S = m_Scene->GetSize(), V = m_ViewSize;
    const kw::core::CRect& W = m_Scene->GetWorkArea();
    auto identity = [this] {
        m_Scale = {1.0f, 1.0f};
        m_Offset = {0, 0};
    };
    if (V == S) return identity();
    // A mode outside the enum keeps the last scale and offset.
    if (m_FitMode != kStretch && m_FitMode != kFitWorkArea) return;
    // Sizes of nothing would make a scale of 0 or a division by 0.
    if (S.X <= 0 || S.Y <= 0 || V.X <= 0 || V.Y <= 0) return identity();
    if (m_FitMode == kStretch) {
        m_Scale = {float(V.X) / float(S.X), float(V.Y) / float(S.Y)};
        m_Offset = {0, 0};
        return;
    }
    if (W.Width <= 0 || W.Height <= 0) return identity();
    double viewAspect = double(V.X) / double(V.Y), workAspect = double(W.Width) / double(W.Height);
    if (viewAspect - workAspect > -0.01) {
        float scale = float(V.Y) / float(S.Y);
        m_Scale = {scale, scale};
        // The shift runs from the work area's x (only it visible) to 0 (the
        // whole width visible); a work area as wide as the scene stays at x.
        int spare = S.X - W.Width;
        // With a scene 1366 wide and a work area at x 171, 1024 wide, spare is 342. A view showing
        // 1024 scene units gives 171; one showing 1366 gives 171 * (1 - 342 / 342) = 0.
        m_Offset.X = spare == 0 ? W.X : ToInt(double(W.X) * (1.0 - (double(V.X) / scale - W.Width) / double(spare)));
        m_Offset.Y = 0;
    } else {
        float scale = float(V.X) / float(S.X);
        m_Scale = {scale, scale};
        m_Offset = {W.X, (S.Y - V.Y) / 2};
    }
}

void CSceneView::SetScene(CScene* scene) {
    // Hiding comes first, so setting the scene already shown hides it and shows it again.
    if (m_Scene) m_Scene->Hide(!(scene && scene->HasFlag(CScene::kCloseUp)));
    m_Scene = scene;
    if (!scene) return;
    scene->Show();
    UpdateFit();
}

void CSceneView::Update() {
    if (m_Scene) m_Scene->Update();
}

void CSceneView::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Scene) return;
    if (m_Scale.X == 1.0f && m_Scale.Y == 1.0f && m_Offset.X == 0 && m_Offset.Y == 0) {
        m_Scene->Draw(renderer);
        return;
    }
    renderer.PushTransform();
    renderer.MultiplyTransform(Matrix3::MakeTranslation(-float(m_Offset.X), -float(m_Offset.Y))
                                   .Multiply(Matrix3::MakeScale(m_Scale.X, m_Scale.Y)));
    m_Scene->Draw(renderer);
    renderer.PopTransform();
}

CVector2 CSceneView::SceneToView(const CVector2& p) const {
    return {(p.X - float(m_Offset.X)) * m_Scale.X, (p.Y - float(m_Offset.Y)) * m_Scale.Y};
}

CVector2 CSceneView::ViewToScene(const CVector2& p) const {
    return {p.X / m_Scale.X + float(m_Offset.X), p.Y / m_Scale.Y + float(m_Offset.Y)};
}

}  // namespace qe
