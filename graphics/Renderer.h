#pragma once
// The 2D renderer: the design space scaled (and letterboxed) onto the window,
// the screen mode and the device's lost/reset cycle, the frame bracket, and
// the drawing and state operations every draw of the program goes through.
// Main thread only. Draw only between a successful BeginFrame and EndFrame.

#include "core/Geometry.h"
#include "graphics/DrawableImage.h"
#include "graphics/RenderStateCache.h"
#include "graphics/RenderStateStack.h"
#include "graphics/TextCanvas.h"
#include "graphics/TextFlags.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kw::graphics {

class CFont;
class CTextRender;

using kw::core::CPoint;
using kw::core::CRect;
using kw::core::CRectF;

// What the renderer needs of the application and its window; the application
// implements it. Every call is on the main thread.
class IRendererHost {
public:
    virtual ~IRendererHost() = default;
    // The main window's handle for the device (an SDL_Window* made with
    // SDL_WINDOW_OPENGL).
    virtual void* GetWindowHandle() = 0;
    // The client area's size in pixels.
    virtual CPoint GetClientSize() = 0;
    // Asks for a screen-mode change (the application adjusts the window, then
    // calls SetScreenMode). 0 × 0 in full screen means the desktop size.
    virtual void ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height) = 0;
    // The window size the player asked for.
    virtual CPoint GetRequestedWindowSize() = 0;
    // The per-user folder (render snapshots), UTF-8.
    virtual std::string GetUserFolder() = 0;
};

class CRenderer : public ITextCanvas {
public:
    CRenderer();
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    void SetHost(IRendererHost* host) { m_Host = host; }

    // Screen modes and the frame.
    bool EnumDisplayModes();
    const std::vector<kw::core::SRendererDisplayMode>& GetDisplayModes() const { return m_DisplayModes; }
    // False when the device could not be created or reset (logged); a later
    // BeginFrame tries again.
    bool SetScreenMode(bool fullscreen, bool is32Bit, int width, int height);
    bool InitGraphics();
    void ReleaseDeviceResources(bool forReset);
    void ReadClientSize();
    void SetSourceSize(int width, int height);
    void SetKeepAspect(bool keep);
    bool GetKeepAspect() const { return m_KeepAspect; }
    CPoint GetSourceSize() const { return {m_SourceWidth, m_SourceHeight}; }
    const CVector2& GetAspectK() const { return m_AspectK; }
    const CVector2& GetAspectOffset() const { return m_AspectOffset; }
    CRectF GetViewportRect() const;
    bool IsFullscreen() const { return m_IsFullscreen; }
    bool Is32Bit() const { return m_Is32Bit; }
    // Before a switch from full screen to a window: the device is reset
    // windowed first.
    void PrepareWindowedSwitch(int width, int height);
    // The size drawn into: the device's back buffer (a scaled window's
    // drawable may be larger than the window).
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool IsDeviceLost() const { return m_DeviceLost; }
    CRenderStateCache& GetRenderStateCache() override { return *m_Cache; }
    CRenderStateStack& GetStateStack() { return *m_Stack; }
    bool IsClippingDisabled() const override { return m_ClippingDisabled; }
    bool BeginFrame();
    bool EndFrame();
    bool TestDevice();
    void RequestModeReapply(bool is32Bit);
    void ProcessPendingModeSwitch();
    bool Clear(const CColor& color);
    void Flush();
    // Pixels of the back buffer (0xAARRGGBB, top row first) under a rectangle
    // in design units (the whole buffer for an empty one). The batch is drawn
    // first.
    bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height, const CRect& rect);

    // Drawing, in the current local coordinates.
    void DrawLine(const CVector2& a, const CVector2& b, const CColor& color) override;
    void FillQuad(const CQuad& quad, const CColor& color) override;
    void DrawRectOutline(const CRectF& rect, const CColor& color);
    void DrawImage(const CDrawableImage* image, float x, float y, int frame, const CColor& color);
    void DrawImageRect(const CDrawableImage* image, const CRectF& rect, int frame, const CColor& color);
    void DrawImageQuad(const CDrawableImage* image, const CQuad& quad, int frame, const CColor& color);
    void DrawImageNineSlice(const CDrawableImage* image, const CRectF& rect, int frame, const CColor& color);
    void DrawImagePart(const CDrawableImage* image, float x, float y, const SRect& source, const CColor& color);
    void DrawImagePartRect(const CDrawableImage* image, const CRectF& rect, const SRect& source,
                           const CColor& color);
    void DrawImagePartNineSlice(const CDrawableImage* image, const CRectF& rect, const SRect& source,
                                const CColor& color);
    void DrawImageUV(const CDrawableImage* image, const CRectF& rect, const UVRect& uv, const CColor& color);
    void DrawImageQuadUV(const CDrawableImage* image, const CQuad& quad, const UVRect& uv, const CColor& color);
    void DrawImageQuadPart(const CDrawableImage* image, const CQuad& quad, const SRect& source,
                           const CColor& color);
    void DrawTexturedTriangle(const CDrawableImage* image, const CVector2 points[3], const CVector2 uvs[3],
                              const CColor& color);
    void DrawImageNineSliceUV(const CDrawableImage* image, const CRectF& rect, const UVRect& uv,
                              const CColor& color);

    // Text through the renderer's text renderer. Null colours: white text,
    // no background, no selection.
    CTextRender& GetTextRender() { return *m_TextRender; }
    bool DrawText(const CFont* font, const std::u16string& text, const CRect& rect, TextFlags flags, int length,
                  const CColor* textColor, const CColor* backgroundColor, const CColor* selectedTextColor,
                  const CColor* selectionColor, int selectionStart, int selectionEnd);
    bool DrawTextRaw(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                     const CColor* textColor, const CColor* backgroundColor, const CColor* selectedTextColor,
                     const CColor* selectionColor, int selectionStart, int selectionEnd);
    // Anchors: 0 centre (middle), 1 right (bottom), anything else left (top)
    // of a 1000 × 1000 box at the point; the scale is not read.
    void DrawTextAt(const CFont* font, const std::u16string& text, float x, float y, int horizontalAnchor,
                    int verticalAnchor, float scale, const CColor* textColor, const CColor* backgroundColor);
    void DrawTextAtRaw(const CFont* font, const char16_t* text, float x, float y, int horizontalAnchor,
                       int verticalAnchor, float scale, const CColor* textColor, const CColor* backgroundColor);

    // State, forwarded to the state stack.
    void PushState() { m_Stack->PushState(); }
    void PopState() { m_Stack->PopState(); }
    void MultiplyTransform(const Matrix3& m) { m_Stack->MultiplyTransform(m); }
    const Matrix3& GetTransform() const { return m_Stack->GetTransform(); }
    void PushTransform() { m_Stack->PushTransform(); }
    void PopTransform() { m_Stack->PopTransform(); }
    void SetColor(const CColor& c) { m_Stack->SetColor(c); }
    const CColor& GetColor() const { return m_Stack->GetColor(); }
    void PushColor() { m_Stack->PushColor(); }
    void PopColor() { m_Stack->PopColor(); }
    void SetBlendMode(int mode) { m_Stack->SetBlendMode(mode); }
    int GetBlendMode() const { return m_Stack->GetBlendMode(); }
    void PushBlendMode() { m_Stack->PushBlendMode(); }
    void PopBlendMode() { m_Stack->PopBlendMode(); }
    void IntersectClip(const CQuad& quad) { m_Stack->IntersectClip(quad); }
    void SetPixelShader(CPixelShader* shader) { m_Stack->SetPixelShader(shader); }
    CPixelShader* GetPixelShader() const { return m_Stack->GetPixelShader(); }
    void SetRenderTarget(CTextureSurface* surface);

private:
    void Recompute();
    bool VertexColor(const CColor& color, bool image, uint32_t& argb) const;
    // Transforms, clips and pushes a draw built in a local array of 64.
    void Submit(ScreenVertex* vertices, int count, int type, kw::platform::IDeviceTexture* texture, bool clamp);
    void PushPrepared(ScreenVertex* vertices, int count);
    static UVRect SourceUV(const CDrawableImage* image, const SRect& source, bool zeroSizeTakesFirstPart);

    IRendererHost* m_Host = nullptr;
    bool m_KeepAspect = true;
    bool m_IsFullscreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_ModeWidth = 0;   // the size asked of the device (window or mode)
    int m_ModeHeight = 0;
    bool m_Is32Bit = true;
    std::vector<kw::core::SRendererDisplayMode> m_DisplayModes;
    std::unique_ptr<CRenderStateStack> m_Stack;
    std::unique_ptr<CRenderStateCache> m_Cache;
    std::unique_ptr<CTextRender> m_TextRender;
    bool m_DeviceLost = false;
    bool m_ClippingDisabled = false;
    int m_SourceWidth = 0;
    int m_SourceHeight = 0;
    CVector2 m_AspectK{1, 1};
    CVector2 m_AspectOffset{0, 0};
    bool m_ReapplyPending = false;
    bool m_Reapply32Bit = true;
    // The draw being submitted: its primitive, texture and window clamp.
    int m_SubmitType = 0;
    kw::platform::IDeviceTexture* m_SubmitTexture = nullptr;
    bool m_SubmitClamp = false;
};

// Called when the device resources go: forReset true before a reset (render
// targets), false when the whole device goes (every texture). The texture
// manager installs it.
using DeviceResourceHook = void (*)(bool forReset);
void SetDeviceResourceHook(DeviceResourceHook hook);

// Pushes the renderer's state on construction and pops it on destruction.
class CRenderStateGuard {
public:
    explicit CRenderStateGuard(CRenderer& renderer) : m_Renderer(renderer) { m_Renderer.PushState(); }
    ~CRenderStateGuard() { m_Renderer.PopState(); }
    CRenderStateGuard(const CRenderStateGuard&) = delete;
    CRenderStateGuard& operator=(const CRenderStateGuard&) = delete;

private:
    CRenderer& m_Renderer;
};

}  // namespace kw::graphics
