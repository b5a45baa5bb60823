/*
 * Keeps the device usable from frame to frame and turns draw calls into vertices. BeginFrame tests
 * the device, rebuilds it through InitGraphics when it is lost, and starts the scene; drawing
 * belongs between a successful BeginFrame and EndFrame. Draw calls build lines or triangles in
 * source coordinates and hand them to Submit, where the state stack transforms and clips them, and
 * PushPrepared passes them on to the state cache with the current shader, blend mode and texture.
 * Window size, source size and aspect setting meet in Recompute, which feeds the stack's viewport.
 */
#include "graphics/Renderer.h"

#include "core/Log.h"
#include "graphics/D3DDevice.h"
#include "graphics/PixelShader.h"
#include "graphics/RenderStats.h"
#include "graphics/TextRender.h"

#include <algorithm>
#include <cmath>

namespace kw::graphics {

using namespace kw::platform;
using kw::core::CLog;

namespace {
// One hook serves the whole program, and setting another replaces it; null means nobody is told.
// It receives true ahead of a device reset and false ahead of a full release.
DeviceResourceHook g_ResourceHook = nullptr;
}

void SetDeviceResourceHook(DeviceResourceHook hook) { g_ResourceHook = hook; }

CRenderer::CRenderer()
    : m_Stack(std::make_unique<CRenderStateStack>()),
      m_Cache(std::make_unique<CRenderStateCache>()),
      m_TextRender(std::make_unique<CTextRender>()) {}

// The text renderer goes first, while the device still exists. The stack and the cache are
// destroyed as members after this body, so they outlive the device release.
CRenderer::~CRenderer() {
    m_TextRender.reset();
    ReleaseDeviceResources(false);
}

bool CRenderer::EnumDisplayModes() {
    m_Cache->EnumDisplayModes(m_DisplayModes);
    return true;
}

bool CRenderer::SetScreenMode(bool fullscreen, bool is32Bit, int width, int height) {
    // Compares with the size last asked for, not with m_Width and m_Height, which InitGraphics may
    // replace by the back buffer's size. A window of 800x600 with a 1600x1200 drawable still
    // matches a repeated request for 800x600. Without a device the call goes on even when nothing
    // changed.
    if (fullscreen == m_IsFullscreen && is32Bit == m_Is32Bit && width == m_ModeWidth && height == m_ModeHeight &&
        CD3DDevice::Instance().GetDevice())
        return true;
    // The mode is stored before the attempt, so that after a failure the retry from TestDevice
    // works with the new mode.
    m_IsFullscreen = fullscreen;
    m_Is32Bit = is32Bit;
    m_Width = width;
    m_Height = height;
    bool ok = InitGraphics();
    if (!ok)
        CLog::Instance().Print("renderer", kw::core::kLogInfo, "CRenderer::SetScreenMode could not create the device; next frame retries");
    return ok;
}

// Resets or creates the device for the stored mode. The order matters: resources are released
// first, the size is settled next, and the viewport and device states follow once the device call
// has returned. SetScreenMode and TestDevice both end up here.
bool CRenderer::InitGraphics() {
    ReleaseDeviceResources(true);
    if (!m_IsFullscreen) ReadClientSize();
    CLog::Instance().Print("renderer", kw::core::kLogInfo,
                           "CRenderer::InitGraphics called with m_SourceWidth=%i m_SourceHeight=%i m_Width=%i "
                           "m_Height=%i m_IsFullscreen=%i",
                           m_SourceWidth, m_SourceHeight, m_Width, m_Height, int(m_IsFullscreen));
    // Stays true until the outcome is known at the end; ReadBackBuffer refuses to read while it is
    // set.
    m_DeviceLost = true;
    m_Cache->OnResetDevice();
    void* window = m_Host ? m_Host->GetWindowHandle() : nullptr;
    // Records the requested size before the back buffer's size overwrites m_Width and m_Height;
    // SetScreenMode needs it to recognise a repeated request.
    m_ModeWidth = m_Width;
    m_ModeHeight = m_Height;
    bool ok = CD3DDevice::Instance().CreateOrReset(window, m_Width, m_Height, m_IsFullscreen);
    if (ok) {
        // One size for drawing and the back buffer: a windowed GL device takes
        // the window's drawable, twice the window on a display scaled by 2.
        int bw = 0, bh = 0;
        if (IRenderDevice* device = CD3DDevice::Instance().GetDevice()) device->GetBackBufferSize(bw, bh);
        if (bw > 0 && bh > 0) {
            m_Width = bw;
            m_Height = bh;
        }
    }
    // Has to follow the size update above, since the aspect values are worked out from m_Width and
    // m_Height. It runs after a failure too, so the viewport always matches the stored size.
    Recompute();
    CLog::Instance().Print("renderer", kw::core::kLogInfo,
                           "CRenderer::InitGraphics calculated aspect: m_AspectK.X=%f m_AspectK.Y=%f "
                           "m_AspectOffset.Y=%f m_AspectOffset.X=%f",
                           double(m_AspectK.X), double(m_AspectK.Y), double(m_AspectOffset.Y), double(m_AspectOffset.X));
    // Asks for a device and not for ok, so the cache is also prepared when a reset failed but left
    // a device behind.
    if (CD3DDevice::Instance().GetDevice()) {
        m_Cache->SetSnapshotFolder(m_Host ? m_Host->GetUserFolder() : std::string());
        m_Cache->ResetDeviceStates();
    }
    // A failed reset stays lost, so the next frame tries again.
    m_DeviceLost = !ok;
    return ok;
}

// Holders of device resources are told through the hook before the device itself is released.
// Pixel shaders are dropped only on a full release; for a reset they are kept.
void CRenderer::ReleaseDeviceResources(bool forReset) {
    if (forReset) {
        if (g_ResourceHook) g_ResourceHook(true);
        CD3DDevice::Instance().Release(true);
    } else {
        ReleaseAllPixelShaders();
        if (g_ResourceHook) g_ResourceHook(false);
        CD3DDevice::Instance().Release(false);
    }
}

// Only resets an existing device to windowed mode; it does not create one, and the result is not
// reported. The stored mode stays untouched, so when the renderer was fullscreen, a following
// SetScreenMode with fullscreen false still sees a change and runs InitGraphics in full.
void CRenderer::PrepareWindowedSwitch(int width, int height) {
    ReleaseDeviceResources(true);
    m_Cache->OnResetDevice();
    void* window = m_Host ? m_Host->GetWindowHandle() : nullptr;
    if (CD3DDevice::Instance().GetDevice()) CD3DDevice::Instance().CreateOrReset(window, width, height, false);
}

void CRenderer::ReadClientSize() {
    // Without a host the size given to SetScreenMode stays in force.
    if (!m_Host) return;
    CPoint size = m_Host->GetClientSize();
    m_Width = size.X;
    m_Height = size.Y;
}

// Takes effect for the next draw. Vertices already submitted in this frame were transformed with
// the earlier viewport and stay as they are.
void CRenderer::SetSourceSize(int width, int height) {
    m_SourceWidth = width;
    m_SourceHeight = height;
    Recompute();
}

void CRenderer::SetKeepAspect(bool keep) {
    m_KeepAspect = keep;
    Recompute();
}

CRectF CRenderer::GetViewportRect() const { return kw::core::LetterboxViewport(m_Width, m_Height, m_AspectOffset); }

// Must run after any change to the source size, the window size or the aspect setting, or drawing
// and ReadBackBuffer would map source coordinates by old values.
void CRenderer::Recompute() {
    kw::core::CalcLetterbox(m_SourceWidth, m_SourceHeight, m_Width, m_Height, m_KeepAspect, m_AspectK, m_AspectOffset);
    m_Stack->SetViewport(m_AspectK, m_AspectOffset);
}

// Returns whether the frame may go on. A device that reports it can be reset falls through to
// InitGraphics in the same call; any other failure gives up for this frame, and the next one tests
// again.
bool CRenderer::TestDevice() {
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (device) {
        DeviceResult r = device->TestCooperativeLevel();
        if (CheckD3DResult(r, "Test cooperative level", kw::core::kLogDetail)) {
            m_DeviceLost = true;
            if (r != kDeviceNotReset) return false;
        }
    }
    // A fullscreen mode request waits here until the device is lost. The flag is cleared before
    // the host is called, so a call back into the renderer does not start the change a second
    // time.
    if (m_DeviceLost && m_ReapplyPending && m_IsFullscreen) {
        m_ReapplyPending = false;
        ReleaseDeviceResources(false);
        if (m_Host) m_Host->ChangeScreenMode(true, m_Reapply32Bit, 0, 0);
        return true;
    }
    // Also covers the first frame without a device and an earlier InitGraphics that failed.
    if (m_DeviceLost || !CD3DDevice::Instance().GetDevice()) return InitGraphics();
    return true;
}

bool CRenderer::BeginFrame() {
    if (!TestDevice()) return false;
    // TestDevice returns true after handing a mode change to the host, whether or not that
    // produced a device, so the device is checked once more.
    if (!CD3DDevice::Instance().GetDevice()) return false;
    if (!m_Cache->BeginScene()) {
        // Marking the device as lost makes the next BeginFrame rebuild it.
        m_DeviceLost = true;
        return false;
    }
    m_Stack->Reset();
    // Reached only once the scene has begun, so skipped frames do not push real values out of the
    // fill-rate windows.
    CParticleFillrateStats::Instance().BeginFrame();
    return true;
}

// The result is always true; a device lost during the frame is noticed by the test in the next
// BeginFrame.
bool CRenderer::EndFrame() {
    m_Cache->EndScene();
    CParticleFillrateStats::Instance().EndFrame();
    return true;
}

// Only records the wish. In a window ProcessPendingModeSwitch carries it out; in fullscreen
// TestDevice does, once the device is lost. A second request before that replaces the first.
void CRenderer::RequestModeReapply(bool is32Bit) {
    m_ReapplyPending = true;
    m_Reapply32Bit = is32Bit;
}

void CRenderer::ProcessPendingModeSwitch() {
    // In fullscreen the request is left pending for TestDevice.
    if (!m_ReapplyPending || m_IsFullscreen) return;
    // Cleared before the host is called, so re-entry does not repeat the switch. Without a host
    // the request is dropped.
    m_ReapplyPending = false;
    if (!m_Host) return;
    CPoint size = m_Host->GetRequestedWindowSize();
    m_Host->ChangeScreenMode(false, m_Reapply32Bit, size.X, size.Y);
}

bool CRenderer::Clear(const CColor& color) { return m_Cache->Clear(color.ToArgb()); }

void CRenderer::Flush() { m_Cache->Flush(); }

// The rectangle is in source coordinates; a zero width or height asks for the whole window area.
// On failure the result is false, pixels is empty and both sizes are 0. On success the rows lie
// one after another without gaps.
bool CRenderer::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height, const CRect& rect) {
    pixels.clear();
    width = height = 0;
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (m_DeviceLost || !device) return false;
    // Sends out queued vertices first, so that everything drawn so far is in the picture.
    m_Cache->Flush();
    CRect r;
    if (rect.Width != 0 && rect.Height != 0) {
        r = rect.Intersect(CRect(0, 0, m_SourceWidth, m_SourceHeight));
        // Both corners are mapped instead of position and size, so the offset is not added to the
        // size. With a scale of 2 and an offset of (0, 60), the source rectangle at (10, 10) of
        // size 100x50 gets the corners (20, 80) and (220, 180).
        CVector2 a(float(r.X) * m_AspectK.X + m_AspectOffset.X, float(r.Y) * m_AspectK.Y + m_AspectOffset.Y);
        CVector2 b(float(r.X + r.Width) * m_AspectK.X + m_AspectOffset.X,
                   float(r.Y + r.Height) * m_AspectK.Y + m_AspectOffset.Y);
        r = CRect::FromCorners(a, b);
    } else {
        r = CRect(0, 0, m_Width, m_Height);
    }
    int bw = 0, bh = 0;
    device->GetBackBufferSize(bw, bh);
    // The stored size can differ from the real back buffer, so the area is cut to what the device
    // holds. An area fully outside ends in the check below.
    r = r.Intersect(CRect(0, 0, bw, bh));
    if (r.Width <= 0 || r.Height <= 0) return false;
    // The product is formed in 64 bits because it could overflow an int. The limit of 2^30 pixels
    // keeps the buffer under 4 GB.
    if (int64_t(r.Width) * int64_t(r.Height) >= (int64_t(1) << 30)) return false;
    pixels.resize(size_t(r.Width) * size_t(r.Height));
    if (DeviceFailed(device->ReadBackBuffer(r.X, r.Y, r.Width, r.Height, pixels.data(), r.Width))) {
        pixels.clear();
        return false;
    }
    width = r.Width;
    height = r.Height;
    return true;
}

void CRenderer::SetRenderTarget(CTextureSurface* surface) {
    if (!surface) {
        m_Cache->SetRenderTarget(nullptr);
        return;
    }
    // A surface not made as a render target is ignored, and the previous target stays in use.
    if (surface->GetFlags() & CTextureSurface::kFlagRenderTarget) m_Cache->SetRenderTarget(surface->GetTexture());
}

// ---- drawing ----

bool CRenderer::VertexColor(const CColor& color, bool image, uint32_t& argb) const {
    const CColor& current = m_Stack->GetColor();
    // An invisible colour on either side means that the caller skips the whole draw; argb is not
    // written then.
    if (color.A <= 0 || current.A <= 0) return false;
    // A white tint leaves the current colour unchanged, so images drawn without a tint skip the
    // multiplication.
    if (image && color.IsWhite()) {
        argb = current.ToArgb();
    } else {
        argb = (color * current).ToArgb();
    }
    return true;
}

namespace {

// The position is still in source coordinates; the state stack turns it into window pixels during
// Submit. Depth 0 and a fourth value of 1 suit flat drawing without perspective.
ScreenVertex MakeVertex(float x, float y, uint32_t argb, float u = 0, float v = 0) {
    return ScreenVertex{x, y, 0.0f, 1.0f, argb, 0u, u, v};
}

// Whether the image can be drawn (it has a surface), and its texture then:
// null when the texture could not be made, so the vertex colour is drawn.
bool TextureOf(const CDrawableImage* image, IDeviceTexture*& texture) {
    texture = nullptr;
    if (!image || !image->GetSurface()) return false;
    texture = image->GetSurface()->GetTexture();
    return true;
}

}  // namespace

// Can run several times for one draw: once for each batch that clipping hands to the sink and once
// for the rest. Type, texture and clamping come from the m_Submit fields, because the sink passes
// on nothing but vertices and a count.
void CRenderer::PushPrepared(ScreenVertex* v, int count) {
    if (m_SubmitClamp) {
        for (int i = 0; i < count; ++i) {
            v[i].x = kw::core::Clamp(v[i].x, 0.0f, float(m_Width));
            v[i].y = kw::core::Clamp(v[i].y, 0.0f, float(m_Height));
        }
    }
    // Whole primitives only: a stray vertex would pair with the next draw's.
    int needed = m_SubmitType == PrimLineList ? 2 : 3;
    // Seven vertices of a triangle list become six. A draw that was clipped away completely has a
    // count of 0 and returns below without touching the cache's state.
    count -= count % needed;
    if (count < needed) return;
    // The state is set before the vertices that depend on it. Shader and blend mode are read from
    // the stack at this moment, so later changes there do not affect this draw.
    m_Cache->SetPixelShader(CPixelShader::GetD3DShader(m_Stack->GetPixelShader()));
    m_Cache->SetBlendMode(m_Stack->GetBlendMode());
    m_Cache->SetTexture(0, m_SubmitTexture);
    m_Cache->PushVertices(m_SubmitType, v, uint32_t(count));
}

// The array must have room for kMaxVertices, not just for count, because clipping can add
// vertices. Count is a local copy that TransformVertices rewrites. The m_Submit fields are valid
// only for this call, so they must be set before the stack can call the sink.
void CRenderer::Submit(ScreenVertex* vertices, int count, int type, IDeviceTexture* texture, bool clamp) {
    m_SubmitType = type;
    m_SubmitTexture = texture;
    m_SubmitClamp = clamp;
    // A lambda without captures converts to the plain function pointer that the sink holds; the
    // renderer travels along as the context.
    VertexSink sink{[](void* self, ScreenVertex* v, int n) { static_cast<CRenderer*>(self)->PushPrepared(v, n); },
                    this};
    m_Stack->TransformVertices(vertices, count, m_ClippingDisabled, sink);
    // Pushes what is left in the array after the sink has taken its batches, so the triangles keep
    // their order.
    PushPrepared(vertices, count);
}

void CRenderer::DrawLine(const CVector2& a, const CVector2& b, const CColor& color) {
    uint32_t argb;
    if (!VertexColor(color, false, argb)) return;
    // Two vertices are filled in, but TransformVertices demands the full room whatever the count.
    ScreenVertex v[CRenderStateStack::kMaxVertices];
    v[0] = MakeVertex(a.X, a.Y, argb);
    v[1] = MakeVertex(b.X, b.Y, argb);
    Submit(v, 2, PrimLineList, nullptr, false);
}

void CRenderer::FillQuad(const CQuad& q, const CColor& color) {
    uint32_t argb;
    if (!VertexColor(color, false, argb)) return;
    ScreenVertex v[CRenderStateStack::kMaxVertices];
    // Splits the quad along the diagonal from corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) v[i] = MakeVertex(q[order[i]].X, q[order[i]].Y, argb);
    // Clamping moves corners into the window without adjusting texture coordinates, which is why
    // only this untextured fill asks for it and the image draws do not.
    Submit(v, 6, PrimTriangleList, nullptr, true);
}

// Every corner starts one line and ends another, so a device that leaves out the last pixel of a
// line still draws each corner once.
void CRenderer::DrawRectOutline(const CRectF& rect, const CColor& color) {
    CQuad q(rect);
    DrawLine(q[0], q[3], color);
    DrawLine(q[1], q[0], color);
    DrawLine(q[2], q[1], color);
    DrawLine(q[3], q[2], color);
}

// The null check comes first because the image is asked for its size before TextureOf can reject
// it. The frame is passed on as unsigned, so a negative number reaches GetFrameUV as a very large
// one.
void CRenderer::DrawImage(const CDrawableImage* image, float x, float y, int frame, const CColor& color) {
    if (!image) return;
    DrawImageUV(image, CRectF(x, y, float(image->GetWidth()), float(image->GetHeight())),
                image->GetFrameUV(unsigned(frame)), color);
}

void CRenderer::DrawImageRect(const CDrawableImage* image, const CRectF& rect, int frame, const CColor& color) {
    if (!image) return;
    DrawImageUV(image, rect, image->GetFrameUV(unsigned(frame)), color);
}

void CRenderer::DrawImageQuad(const CDrawableImage* image, const CQuad& quad, int frame, const CColor& color) {
    if (!image) return;
    DrawImageQuadUV(image, quad, image->GetFrameUV(unsigned(frame)), color);
}

void CRenderer::DrawImageNineSlice(const CDrawableImage* image, const CRectF& rect, int frame, const CColor& color) {
    if (!image) return;
    DrawImageNineSliceUV(image, rect, image->GetFrameUV(unsigned(frame)), color);
}

// Turns a source rectangle in pixels into texture coordinates of the whole surface. On a surface
// of 256x128, the rectangle at (64, 32) of size 64x32 gives 0.25 to 0.5 in both directions.
// Without a surface, or with one of no size, a default UVRect is returned to avoid dividing by
// zero.
UVRect CRenderer::SourceUV(const CDrawableImage* image, const SRect& s, bool zeroSizeTakesFirstPart) {
    if (zeroSizeTakesFirstPart && (s.W == 0 || s.H == 0)) return image->GetUV();
    const CTextureSurface* surface = image->GetSurface();
    float w = surface ? float(surface->GetWidth()) : 0.0f, h = surface ? float(surface->GetHeight()) : 0.0f;
    if (w <= 0 || h <= 0) return UVRect{};
    return UVRect{float(s.X) / w, float(s.Y) / h, float(s.X + s.W) / w, float(s.Y + s.H) / h};
}

// The target has the size of the source rectangle, so one source pixel covers one unit before the
// transform.
void CRenderer::DrawImagePart(const CDrawableImage* image, float x, float y, const SRect& source,
                              const CColor& color) {
    DrawImagePartRect(image, CRectF(x, y, float(source.W), float(source.H)), source, color);
}

void CRenderer::DrawImagePartRect(const CDrawableImage* image, const CRectF& rect, const SRect& source,
                                  const CColor& color) {
    if (!image) return;
    DrawImageUV(image, rect, SourceUV(image, source, true), color);
}

void CRenderer::DrawImagePartNineSlice(const CDrawableImage* image, const CRectF& rect, const SRect& source,
                                       const CColor& color) {
    if (!image) return;
    // An empty source does not stand for the first part here: its texture range is empty, and
    // DrawImageNineSliceUV then draws nothing.
    DrawImageNineSliceUV(image, rect, SourceUV(image, source, false), color);
}

void CRenderer::DrawImageQuadPart(const CDrawableImage* image, const CQuad& quad, const SRect& source,
                                  const CColor& color) {
    if (!image) return;
    DrawImageQuadUV(image, quad, SourceUV(image, source, true), color);
}

// Plain rectangle draws and the cells of a nine-slice come through here. The two triangles share
// the edge from top right to bottom left and have the same winding. A null texture does not stop
// the draw.
void CRenderer::DrawImageUV(const CDrawableImage* image, const CRectF& r, const UVRect& uv, const CColor& color) {
    IDeviceTexture* texture;
    if (!TextureOf(image, texture)) return;
    uint32_t argb;
    if (!VertexColor(color, true, argb)) return;
    ScreenVertex v[CRenderStateStack::kMaxVertices];
    float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    v[0] = MakeVertex(x, y, argb, uv.U0, uv.V0);
    v[1] = MakeVertex(x + w, y, argb, uv.U1, uv.V0);
    v[2] = MakeVertex(x, y + h, argb, uv.U0, uv.V1);
    v[3] = MakeVertex(x, y + h, argb, uv.U0, uv.V1);
    v[4] = MakeVertex(x + w, y, argb, uv.U1, uv.V0);
    v[5] = MakeVertex(x + w, y + h, argb, uv.U1, uv.V1);
    Submit(v, 6, PrimTriangleList, texture, false);
}

void CRenderer::DrawImageQuadUV(const CDrawableImage* image, const CQuad& q, const UVRect& uv, const CColor& color) {
    IDeviceTexture* texture;
    if (!TextureOf(image, texture)) return;
    uint32_t argb;
    if (!VertexColor(color, true, argb)) return;
    // Four triangles around the centre replace the usual two. In a quad that is not a
    // parallelogram, two triangles would show a visible bend of the image along their shared
    // diagonal; a centre with the mean texture coordinates spreads the distortion over all sides.
    CVector2 c = kw::core::QuadUnitToPoint(q, CVector2(0.5f, 0.5f));
    ScreenVertex center = MakeVertex(c.X, c.Y, argb, (uv.U0 + uv.U1) / 2, (uv.V0 + uv.V1) / 2);
    ScreenVertex p[4] = {MakeVertex(q[0].X, q[0].Y, argb, uv.U0, uv.V0), MakeVertex(q[1].X, q[1].Y, argb, uv.U1, uv.V0),
                         MakeVertex(q[2].X, q[2].Y, argb, uv.U1, uv.V1), MakeVertex(q[3].X, q[3].Y, argb, uv.U0, uv.V1)};
    ScreenVertex v[CRenderStateStack::kMaxVertices];
    // Each triangle takes the centre, one corner and the corner before it, which covers all four
    // sides with one winding and makes 12 vertices.
    const int pairs[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
    for (int t = 0; t < 4; ++t) {
        v[3 * t] = center;
        v[3 * t + 1] = p[pairs[t][0]];
        v[3 * t + 2] = p[pairs[t][1]];
    }
    Submit(v, 12, PrimTriangleList, texture, false);
}

void CRenderer::DrawTexturedTriangle(const CDrawableImage* image, const CVector2 points[3], const CVector2 uvs[3],
                                     const CColor& color) {
    IDeviceTexture* texture;
    if (!TextureOf(image, texture)) return;
    uint32_t argb;
    if (!VertexColor(color, false, argb)) return;
    ScreenVertex v[CRenderStateStack::kMaxVertices];
    // The texture coordinates go in as given, relative to the whole surface; no frame or source
    // rectangle is applied.
    for (int i = 0; i < 3; ++i) v[i] = MakeVertex(points[i].X, points[i].Y, argb, uvs[i].X, uvs[i].Y);
    Submit(v, 3, PrimTriangleList, texture, false);
}

// Cuts the image part into thirds both ways. The corners keep their size, while edges and middle
// are repeated instead of stretched, with a cut-off cell for the remainder. Each cell is a draw of
// its own through DrawImageUV, so a large target with a small image costs many draws.
void CRenderer::DrawImageNineSliceUV(const CDrawableImage* image, const CRectF& R, const UVRect& uv,
                                     const CColor& color) {
    if (!image) return;
    UVRect F = image->GetUV();
    float fw = F.U1 - F.U0, fh = F.V1 - F.V0;
    // A first part without width or height has no pixel size to scale by.
    if (fw == 0.0f || fh == 0.0f) return;
    // The image's width belongs to its first part, so the width of the requested part follows by
    // proportion. If the first part spans 0.25 of the texture and is 64 wide, a part spanning 0.5
    // is 128 wide.
    float sw = float(image->GetWidth()) * (uv.U1 - uv.U0) / fw;
    float sh = float(image->GetHeight()) * (uv.V1 - uv.V0) / fh;
    // An empty part would give cells of size 0 and a division by zero below; infinite or NaN sizes
    // would make the cell counts meaningless.
    if (!(sw != 0.0f) || !(sh != 0.0f) || !std::isfinite(sw) || !std::isfinite(sh)) return;
    const float W = R.Width, H = R.Height;
    // A target smaller than the part in either direction has no room for the unscaled cells, and
    // an equal one needs no repeats, so both are drawn as one image.
    if (sw > W || sh > H || (sw == W && sh == H)) {
        DrawImageUV(image, R, uv, color);
        return;
    }
    const float cw = sw / 3, ch = sh / 3;
    const float uA = uv.U0 + (uv.U1 - uv.U0) / 3, uB = uv.U0 + (uv.U1 - uv.U0) * 2 / 3;
    const float vA = uv.V0 + (uv.V1 - uv.V0) / 3, vB = uv.V0 + (uv.V1 - uv.V0) * 2 / 3;
    // Counts the whole middle cells between the two outer ones. For a part 30 wide and a target of
    // 75, cw is 10, nx is floor(55 / 10) = 5 and rx is 75 - 70 = 5.
    const int nx = int(std::floor((W - 2 * cw) / cw));
    const float rx = W - float(nx + 2) * cw;
    const int ny = int(std::floor((H - 2 * ch) / ch));
    const float ry = H - float(ny + 2) * ch;
    // The remainder shows only its share of the middle third, so the pattern is cut off and not
    // squeezed: with rx = 5 and cw = 10 it ends halfway through.
    const float uPartial = uA + (uB - uA) * rx / cw;
    const float vPartial = vA + (vB - vA) * ry / ch;

    // One row of cells: v0r..v1r is the row's vertical UV range.
    auto row = [&](float y, float h, float v0r, float v1r) {
        float x = R.X;
        DrawImageUV(image, CRectF(x, y, cw, h), UVRect{uv.U0, v0r, uA, v1r}, color);
        x += cw;
        for (int i = 0; i < nx; ++i, x += cw) DrawImageUV(image, CRectF(x, y, cw, h), UVRect{uA, v0r, uB, v1r}, color);
        // A remainder under one unit is left out and x does not move, so the last column then ends
        // less than one unit before the right edge. The rows below treat ry in the same way.
        if (rx >= 1) {
            DrawImageUV(image, CRectF(x, y, rx, h), UVRect{uA, v0r, uPartial, v1r}, color);
            x += rx;
        }
        DrawImageUV(image, CRectF(x, y, cw, h), UVRect{uB, v0r, uv.U1, v1r}, color);
    };
    // From top to bottom: the top row, ny repeated middle rows, the cut-off row and the bottom
    // row, with y moving on by the height just drawn.
    float y = R.Y;
    row(y, ch, uv.V0, vA);
    y += ch;
    for (int j = 0; j < ny; ++j, y += ch) row(y, ch, vA, vB);
    if (ry >= 1) {
        row(y, ry, vA, vPartial);
        y += ry;
    }
    row(y, ch, vB, uv.V1);
}

// ---- text ----

bool CRenderer::DrawText(const CFont* font, const std::u16string& text, const CRect& rect, TextFlags flags,
                         int length, const CColor* textColor, const CColor* backgroundColor,
                         const CColor* selectedTextColor, const CColor* selectionColor, int selectionStart,
                         int selectionEnd) {
    return DrawTextRaw(font, text.c_str(), rect, flags, length, textColor, backgroundColor, selectedTextColor,
                       selectionColor, selectionStart, selectionEnd);
}

bool CRenderer::DrawTextRaw(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                            const CColor* textColor, const CColor* backgroundColor, const CColor* selectedTextColor,
                            const CColor* selectionColor, int selectionStart, int selectionEnd) {
    if (!font || !text) return false;
    // Stands in for colours the caller left out. Its alpha of 0 is what VertexColor rejects as
    // invisible. A missing text colour becomes a default CColor instead.
    const CColor none = CColor::FromRgba(0, 0, 0, 0);
    return m_TextRender->RenderText(*this, *m_Stack, font, text, rect, flags, length,
                                    textColor ? *textColor : CColor(), backgroundColor ? *backgroundColor : none,
                                    selectedTextColor ? *selectedTextColor : none,
                                    selectionColor ? *selectionColor : none, selectionStart, selectionEnd);
}

void CRenderer::DrawTextAt(const CFont* font, const std::u16string& text, float x, float y, int horizontalAnchor,
                           int verticalAnchor, float scale, const CColor* textColor, const CColor* backgroundColor) {
    if (!font || text.empty()) return;
    DrawTextAtRaw(font, text.c_str(), x, y, horizontalAnchor, verticalAnchor, scale, textColor, backgroundColor);
}

// Places the text by building a box of 1000x1000 around the anchor and letting the alignment flags
// do the rest, so the text need not be measured here. An anchor of 0 centres and 1 aligns right or
// bottom; other values leave the point as the left or top edge.
void CRenderer::DrawTextAtRaw(const CFont* font, const char16_t* text, float x, float y, int horizontalAnchor,
                              int verticalAnchor, float /*scale*/, const CColor* textColor,
                              const CColor* backgroundColor) {
    if (!font || !text || text[0] == 0) return;
    TextFlags flags = 0;
    if (horizontalAnchor == 0) {
        flags |= kTextCenter;
        // With x = 300 the centred box runs from -200 to 800, so its middle is at 300 again. For
        // the right anchor it runs from -700 to 300.
        x -= 500;
    } else if (horizontalAnchor == 1) {
        flags |= kTextRight;
        x -= 1000;
    }
    if (verticalAnchor == 0) {
        flags |= kTextMiddle;
        y -= 500;
    } else if (verticalAnchor == 1) {
        flags |= kTextBottom;
        y -= 1000;
    }
    // The position becomes whole units only after the anchor shift, because CRect holds integers.
    CRect rect(kw::core::TruncateToInt(x), kw::core::TruncateToInt(y), 1000, 1000);
    const CColor none = CColor::FromRgba(0, 0, 0, 0);
    m_TextRender->RenderText(*this, *m_Stack, font, text, rect, flags, 0, textColor ? *textColor : CColor(),
                             backgroundColor ? *backgroundColor : none, none, none, -1, -1);
}

}  // namespace kw::graphics
