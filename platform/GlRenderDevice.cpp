/*
 * Carries out Direct3D-9-style device calls on OpenGL 3.3, but late: state changes, clears and
 * draws are recorded as commands, with vertices copied, and run afterwards in order. Present
 * compares the recorded frame with the one already in the back buffer and replays it whole, inside
 * one rectangle, or for its states alone, then copies the back buffer to the window. Locking or
 * destroying a texture, or reading pixels back, runs the waiting commands first. Textures, shaders
 * and queries share one Shared object with the device, whose Alive flag tells them when the
 * context has gone. CreateOrReset comes first, and draws need an open scene.
 */
#include "platform/GlRenderDevice.h"

#include "platform/LockableTexture.h"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kw::platform {

namespace {

// The first size of the vertex buffer in bytes, and the most one DrawPrimitiveUP call may bring.
constexpr uint32_t kStreamBytes = 192000;

// uView holds 2 / width and 2 / height. On a target 800 wide, x = 0 becomes 0.5 * 0.0025 - 1 =
// -0.99875, the centre of the first pixel. The z and w of the vertex are dropped, so there is
// neither depth nor perspective.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform vec4 uView;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    // Direct3D 9 puts pixel centres on whole coordinates; GL on halves.
    vec2 p = aPosition.xy + vec2(0.5);
    // Render targets keep the top row first (row 0 at y = 0).
    gl_Position = vec4(p.x * uView.x - 1.0, p.y * uView.y - 1.0, 0.0, 1.0);
    vColor = aColor;
    vTexCoord = aTexCoord;
}
)";

// The general program for stage 0. Colour and alpha choose their operation separately: uOps (2, 4)
// gives the texture's colour with texture alpha times vertex alpha. An operation other than 2 or 4
// gives the vertex colour.
const char* const kFixedFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture0;
uniform ivec2 uOps;
out vec4 fragColor;
vec4 Combine(int op, vec4 t, vec4 c) {
    if (op == 2) return t;
    if (op == 4) return t * c;
    return c;
}
void main() {
    vec4 t = texture(uTexture0, vTexCoord);
    fragColor = vec4(Combine(uOps.x, t, vColor).rgb, Combine(uOps.y, t, vColor).a);
}
)";

// Stage 0 at its defaults (texture times diffuse), nearly every draw.
const char* const kModulateFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture0;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture0, vTexCoord) * vColor;
}
)";

// Stage 0 modulating with no texture bound (the white texel): the diffuse
// colour alone, without a texture fetch per pixel.
const char* const kDiffuseFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Only these four factors are translated; any other value becomes GL_ONE.
GLenum GlBlendFactor(uint32_t f) {
    switch (f) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
    case PrimPointList: return GL_POINTS;
    case PrimLineList: return GL_LINES;
    case PrimLineStrip: return GL_LINE_STRIP;
    case PrimTriangleList: return GL_TRIANGLES;
    case PrimTriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimTriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

void* LoadProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// The software rasteriser frees and allocates its frame memory every frame;
// with the default threshold the heap's free top goes back to the system
// each time and comes back as fresh page faults the next frame.
void KeepHeapTop() {
#ifdef M_TRIM_THRESHOLD
    // The static makes the call happen once for the process, however many contexts are made. 256
    // << 20 lets up to 256 MiB of free heap top stay with the process.
    static const bool once = mallopt(M_TRIM_THRESHOLD, 256 << 20) != 0;
    (void)once;
#endif
}

// Where a screen vertex keeps its diffuse colour (0xAARRGGBB).
constexpr size_t kDiffuseOffset = 16;

// The colour of a draw that replaces every pixel of a w x h target with one
// opaque colour: two triangles over a rectangle that reaches past every
// pixel centre, all vertices of that colour. Such a draw is the same as a
// clear, which the software rasteriser fills far faster than it shades.
bool CoversTargetWithOneColour(PrimitiveType type, uint32_t count, const uint8_t* bytes, uint32_t stride, int w,
                               int h, uint32_t& colour) {
    // Only a rectangle made of exactly two triangles is considered, as a list of six vertices or a
    // strip of four.
    if (!((type == PrimTriangleList && count == 6) || (type == PrimTriangleStrip && count == 4))) return false;
    float x[6], y[6];
    uint32_t c[6];
    for (uint32_t i = 0; i < count; ++i) {
        // Copied out byte-wise, since the vertex bytes are not known to be aligned for float.
        std::memcpy(&x[i], bytes + size_t(i) * stride, 4);
        std::memcpy(&y[i], bytes + size_t(i) * stride + 4, 4);
        std::memcpy(&c[i], bytes + size_t(i) * stride + kDiffuseOffset, 4);
        if (c[i] != c[0]) return false;
    }
    // A clear writes its colour without blending, so a colour that lets the target show through
    // cannot be replaced by one.
    if ((c[0] >> 24) != 0xFF) return false;
    // On a target 800 wide the last pixel centre is at x = 799, so a right edge at 799.5 or beyond
    // is accepted.
    const float x0 = *std::min_element(x, x + count), x1 = *std::max_element(x, x + count);
    const float y0 = *std::min_element(y, y + count), y1 = *std::max_element(y, y + count);
    // Left and top edges through a pixel centre take the pixel in; right and
    // bottom ones are kept half a pixel away from the last centres.
    if (!(x0 <= 0.0f && y0 <= 0.0f && x1 >= float(w) - 0.5f && y1 >= float(h) - 0.5f)) return false;
    // Each vertex on a corner (0: x0 y0, 1: x1 y0, 2: x0 y1, 3: x1 y1).
    int corner[6];
    for (uint32_t i = 0; i < count; ++i) {
        // Exact comparison works here because the edges were picked from these same values. A
        // vertex anywhere but on a corner means the shape is not the plain rectangle.
        if ((x[i] != x0 && x[i] != x1) || (y[i] != y0 && y[i] != y1)) return false;
        corner[i] = (x[i] == x1 ? 1 : 0) | (y[i] == y1 ? 2 : 0);
    }
    // The corner a triangle of three distinct corners leaves out; -1 if not.
    auto missing = [](int a, int b, int c) {
        // The corner numbers 0 to 3 add up to 6, so a triangle on 0, 1 and 2 leaves out 3. A
        // repeated corner makes a triangle without area.
        if (a == b || b == c || a == c) return -1;
        return 6 - a - b - c;
    };
    // Opposite corners differ in both bits: 0 ^ 3 and 1 ^ 2 are both 3. A strip over 0, 1, 2, 3
    // leaves out 3, then 0, and passes. Triangles 0 1 2 and 0 2 3 leave out 3 and 1, which gives
    // 2: they overlap and leave part of the rectangle open, so the draw is refused.
    const int first = missing(corner[0], corner[1], corner[2]);
    const int second = type == PrimTriangleList ? missing(corner[3], corner[4], corner[5])
                                                : missing(corner[1], corner[2], corner[3]);
    // Halves of the rectangle on either side of one diagonal.
    if (first < 0 || second < 0 || (first ^ second) != 3) return false;
    colour = c[0];
    return true;
}

}  // namespace

// A linked program with its uniform locations, -1 for a uniform it does not have. GL keeps uniform
// values per program, so the last values sent are remembered here and not in the device. The
// starting values match no real draw: a view scale is above zero and an operation is not -1, so
// the first use sends both.
struct CGlRenderDevice::Program {
    GLuint Id = 0;
    GLint View = -1;
    GLint Ops = -1;
    float LastView[3] = {0, 0, 0};
    int LastOps[2] = {-1, -1};
};

namespace {

using Shared = CGlRenderDevice::Shared;

// A texture of one level with its GL objects, plus a framebuffer when it can be drawn into.
// ReadLevel and WriteLevel move the whole level between GL and client memory. They work on unit 0
// and afterwards bind BoundUnit0 again, because the device does not bind its texture anew for each
// draw.
class CGlTexture : public CLockableTexture {
public:
    CGlTexture(std::shared_ptr<Shared> shared, uint32_t w, uint32_t h, TextureFormat f, bool target)
        : CLockableTexture(w, h, f, target), m_Shared(std::move(shared)) {}
    ~CGlTexture() override {
        // Once the device is released the context is gone, and the GL names with it, so there is
        // nothing left to delete.
        if (!m_Shared->Alive) return;
        m_Shared->Touch(static_cast<const IDeviceTexture*>(this));  // draws kept for Present may use it
        if (m_Id && m_Shared->BoundUnit0 == m_Id) {
            // Deleting a bound texture would leave unit 0 without one.
            m_Shared->Gl.ActiveTexture(GL_TEXTURE0);
            m_Shared->Gl.BindTexture(GL_TEXTURE_2D, m_Shared->White);
            m_Shared->BoundUnit0 = m_Shared->White;
        }
        if (m_Fbo) m_Shared->Gl.DeleteFramebuffers(1, &m_Fbo);
        if (m_Id) m_Shared->Gl.DeleteTextures(1, &m_Id);
    }
    // Must succeed before the texture is used, as the constructor makes no GL objects. After a
    // failure the destructor frees whatever was made.
    bool Create() {
        auto& gl = m_Shared->Gl;
        gl.GenTextures(1, &m_Id);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, m_Id);
        // Only level 0 exists; saying so keeps the texture complete under any filter.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        if (IsDxtFormat(m_Format)) {
            // The compressed path passes blocks of zeros and so starts with known contents. The
            // other path passes null, which leaves the texels undefined until something is
            // written.
            const std::vector<uint8_t> zero(LevelBytes(), 0);
            UploadCompressed(zero.data());
        } else {
            const PixelLayout layout = Layout();
            gl.TexImage2D(GL_TEXTURE_2D, 0, layout.Internal, GLsizei(m_Width), GLsizei(m_Height), 0, layout.Format,
                          layout.Type, nullptr);
        }
        if (m_Target) {
            gl.GenFramebuffers(1, &m_Fbo);
            gl.BindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Id, 0);
            GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
            // This also unbinds the device's current target, which is why CreateTexture marks the
            // target dirty afterwards.
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            if (status != GL_FRAMEBUFFER_COMPLETE) return false;
        }
        gl.BindTexture(GL_TEXTURE_2D, m_Shared->BoundUnit0);
        m_Serial = ++m_Shared->LastSerial;
        // GL keeps an error until it is asked for, so this can also report one raised by an
        // earlier call.
        return gl.GetError() == GL_NO_ERROR;
    }
    DeviceResult Lock(LockedRect& out, uint32_t flags = LockNone) override {
        if (!m_Shared->Alive) return kDeviceInvalidCall;
        // The kept draws see the texels as they were when they were asked for.
        m_Shared->Touch(static_cast<const IDeviceTexture*>(this));
        return CLockableTexture::Lock(out, flags);
    }
    // Which contents the texture holds: new with each upload, and for a
    // render target each time it is drawn into.
    uint64_t Serial() const { return m_Serial; }
    // Textures and shaders draw their serials from one counter, so a new object at the address of
    // a deleted one still has a different serial, and two frames that used them do not compare
    // equal.
    void ContentsChange() { m_Serial = ++m_Shared->LastSerial; }
    GLuint Id() const { return m_Id; }
    GLuint Fbo() const { return m_Fbo; }
    // Every texel's alpha is 255 (known from the last upload).
    bool IsOpaque() const { return m_Opaque; }

protected:
    DeviceResult ReadLevel(uint8_t* bits, size_t) override {
        auto& gl = m_Shared->Gl;
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, m_Id);
        // Rows are packed without padding: three 16-bit texels take 6 bytes, where GL's usual
        // alignment of 4 would make them 8. The usual value is set again below.
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        if (IsDxtFormat(m_Format)) {
            // Gives the compressed blocks as stored, not decoded texels.
            gl.GetCompressedTexImage(GL_TEXTURE_2D, 0, bits);
        } else {
            const PixelLayout layout = Layout();
            gl.GetTexImage(GL_TEXTURE_2D, 0, layout.Format, layout.Type, bits);
        }
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.BindTexture(GL_TEXTURE_2D, m_Shared->BoundUnit0);
        return gl.GetError() == GL_NO_ERROR ? kDeviceOk : kDeviceFailed;
    }
    DeviceResult WriteLevel(uint8_t* bits, size_t) override {
        if (!m_Shared->Alive) return kDeviceLost;
        auto& gl = m_Shared->Gl;
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, m_Id);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (IsDxtFormat(m_Format)) {
            UploadCompressed(bits);
        } else {
            const PixelLayout layout = Layout();
            // The fourth byte of an X8R8G8B8 texel carries no meaning for the caller but is stored
            // as alpha, so it is made 255. This changes the caller's buffer in place.
            if (m_Format == FmtX8R8G8B8)
                for (size_t i = 3; i < LevelBytes(); i += 4) bits[i] = 0xFF;
            // The first two formats are opaque by nature or by the step above; A8R8G8B8 is checked
            // texel by texel. A1R5G5B5 and A4R4G4B4 count as not opaque without a look, which
            // costs a blend but no wrong pixel. DrawsOpaque relies on this flag.
            m_Opaque = m_Format == FmtX8R8G8B8 || m_Format == FmtR5G6B5 ||
                       (m_Format == FmtA8R8G8B8 && AllAlphaOpaque(bits, LevelBytes()));
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_Width), GLsizei(m_Height), layout.Format,
                             layout.Type, bits);
        }
        ContentsChange();
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.BindTexture(GL_TEXTURE_2D, m_Shared->BoundUnit0);
        return gl.GetError() == GL_NO_ERROR ? kDeviceOk : kDeviceFailed;
    }


private:
    struct PixelLayout {
        GLint Internal;
        GLenum Format, Type;
    };
    // How the texels of the format are laid out in client memory, and the
    // unsized internal format that lets the driver store them that way
    // (16-bit texels as 16 bits, BGRA bytes as BGRA: no conversion on upload).
    PixelLayout Layout() const {
        // With the REV types the first component of GL_BGRA, blue, takes the lowest bits, which
        // puts alpha in the top bit or top four bits as these formats have it. The 32-bit formats
        // share the last layout.
        switch (m_Format) {
        case FmtR5G6B5: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case FmtA1R5G5B5: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case FmtA4R4G4B4: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        default: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE};
        }
    }
    // Serves both creation and later writes, as it specifies the level anew each time. A format
    // other than DXT1 or DXT3 is taken as DXT5, so callers test IsDxtFormat first.
    void UploadCompressed(const uint8_t* bits) {
        GLenum internal = m_Format == FmtDxt1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                          : m_Format == FmtDxt3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        m_Shared->Gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(m_Width), GLsizei(m_Height), 0,
                                          GLsizei(LevelBytes()), bits);
    }

    static bool AllAlphaOpaque(const uint8_t* bits, size_t bytes) {
        uint8_t all = 0xFF;
        // One alpha of 0xFE is enough to leave 0xFE in the running AND, so 0xFF at the end means
        // that no texel differs.
        for (size_t i = 3; i < bytes; i += 4) all &= bits[i];
        return all == 0xFF;
    }

    // Shared ownership keeps the Alive flag readable for a texture that outlives its device.
    std::shared_ptr<Shared> m_Shared;
    GLuint m_Id = 0;
    GLuint m_Fbo = 0;
    bool m_Opaque = false;
    uint64_t m_Serial = 0;
};

// Owns a program built from a caller's source. The device refers to that program through the bare
// pointer BoundUserProgram, so the destructor has to take it back.
class CGlPixelShader : public IDevicePixelShader {
public:
    CGlPixelShader(std::shared_ptr<Shared> shared, std::unique_ptr<CGlRenderDevice::Program> program)
        : m_Shared(std::move(shared)), m_Program(std::move(program)), m_Serial(++m_Shared->LastSerial) {}
    ~CGlPixelShader() override {
        // The order matters. Waiting draws run first, while the program still exists, and that
        // replay may itself bind this program, so the test of BoundUserProgram comes after it and
        // the deletion last.
        if (m_Shared->Alive) m_Shared->Touch(static_cast<const IDevicePixelShader*>(this));
        if (m_Shared->BoundUserProgram == m_Program.get()) m_Shared->BoundUserProgram = nullptr;
        if (m_Shared->Alive) m_Shared->Gl.DeleteProgram(m_Program->Id);
    }
    CGlRenderDevice::Program* Get() const { return m_Program.get(); }
    uint64_t Serial() const { return m_Serial; }

private:
    std::shared_ptr<Shared> m_Shared;
    std::unique_ptr<CGlRenderDevice::Program> m_Program;
    uint64_t m_Serial;
};

// An event query built on a GL fence: Issue places the fence behind the commands given so far,
// GetData polls it and Wait blocks on it for a limited time. Before the first Issue there is no
// fence, and both answer kDeviceInvalidCall.
class CGlQuery : public IDeviceQuery {
public:
    explicit CGlQuery(std::shared_ptr<Shared> shared) : m_Shared(std::move(shared)) {}
    ~CGlQuery() override {
        if (m_Sync && m_Shared->Alive) m_Shared->Gl.DeleteSync(m_Sync);
    }
    DeviceResult Issue() override {
        if (!m_Shared->Alive) return kDeviceLost;
        m_Shared->Settle();  // the query follows every draw asked for before it
        // A query holds one fence, so issuing it again drops the earlier one, whether or not that
        // was reached.
        if (m_Sync) m_Shared->Gl.DeleteSync(m_Sync);
        m_Sync = m_Shared->Gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        return m_Sync ? kDeviceOk : kDeviceFailed;
    }
    DeviceResult GetData(bool flush) override {
        if (!m_Shared->Alive || !m_Sync) return kDeviceInvalidCall;
        // A timeout of 0 only polls. With flush set, the waiting GL commands are also sent off,
        // without which a fence may stay unreached however often it is polled.
        GLenum r = m_Shared->Gl.ClientWaitSync(m_Sync, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return kDeviceOk;
        if (r == GL_TIMEOUT_EXPIRED) return kDeviceFalse;
        return kDeviceFailed;
    }
    DeviceResult Wait(uint32_t timeoutMs) override {
        if (!m_Shared->Alive || !m_Sync) return kDeviceInvalidCall;
        // GL wants nanoseconds: 5 ms become 5000000. The widening comes before the product,
        // because from 4295 ms on the result no longer fits in 32 bits.
        const GLuint64 timeout = GLuint64(timeoutMs) * 1000000u;
        // Flushes regardless of the caller, since waiting for a fence that was not sent off could
        // use up the whole timeout.
        GLenum r = m_Shared->Gl.ClientWaitSync(m_Sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return kDeviceOk;
        if (r == GL_TIMEOUT_EXPIRED) return kDeviceFalse;
        return kDeviceFailed;
    }

private:
    std::shared_ptr<Shared> m_Shared;
    GLsync m_Sync = nullptr;
};

}  // namespace

CGlRenderDevice::CGlRenderDevice() : m_Shared(std::make_shared<Shared>()) {}

CGlRenderDevice::~CGlRenderDevice() { ReleaseDevice(); }

std::string CGlRenderDevice::GetRendererName() const {
    if (!m_Context) return {};
    const auto* s = reinterpret_cast<const char*>(m_Shared->Gl.GetString(GL_RENDERER));
    return s ? s : "";
}

void CGlRenderDevice::GetDisplayModes(std::vector<SDisplayMode>& modes) {
    modes.clear();
    // Without SDL's video part the list stays empty.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // SDL counts colour bits only, so a padded 8-8-8 format says 24. Such modes pass the limit
        // and are listed as 32 bits, the size of the pixel in memory.
        int bits = int(SDL_BITSPERPIXEL(mode.format));
        if (bits < 24) continue;
        modes.push_back({mode.w, mode.h, 32, mode.refresh_rate});
    }
}

// Serves three cases: the first call makes the context and its objects, a call with another window
// moves the context there, and any call fits the back buffer to the size. Textures survive the
// last two unless the context cannot be moved, in which case everything is released and built
// anew.
DeviceResult CGlRenderDevice::CreateOrReset(void* window, int width, int height, bool fullscreen) {
    if (!window) {
        m_Error = "no window";
        return kDeviceInvalidCall;
    }
    auto* sdlWindow = static_cast<SDL_Window*>(window);
    if (m_Context && window != m_Window) {
        // A new window of the same kind takes the context over, textures and all.
        if (SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(m_Context)) == 0) m_Window = window;
        else ReleaseDevice();
    }
    if (!m_Context) {
        // SDL reads these attributes when the context is created, so they have to be set before
        // that.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        KeepHeapTop();
        m_Context = SDL_GL_CreateContext(sdlWindow);
        if (!m_Context) {
            m_Error = SDL_GetError();
            return kDeviceNotAvailable;
        }
        m_Window = window;
        const char* missing = nullptr;
        // Alive is still false here, so this failure is undone by hand: the context is deleted and
        // m_Context cleared, and a later call starts afresh.
        if (!LoadGlFunctions(m_Shared->Gl, LoadProc, &missing)) {
            m_Error = std::string("missing GL function ") + missing;
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
            m_Context = nullptr;
            return kDeviceNotAvailable;
        }
        m_Shared->Alive = true;
        // Both hooks capture this device, so ReleaseDevice must clear them before the device goes
        // away.
        m_Shared->TouchHook = [this](const void* object) { ReplayFrame(object); };
        m_Shared->SettleHook = [this] { SettleFrame(); };
        if (!InitContextObjects()) {
            ReleaseDevice();
            return kDeviceNotAvailable;
        }
    }
    SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(m_Context));
    // Runs the waiting commands while the old back buffer is still there, since a new size
    // replaces its storage. The frame shown then no longer serves for comparison, and the next
    // frame is drawn whole.
    ReplayFrame(nullptr);
    m_ShownValid = false;
    SDL_GL_SetSwapInterval(0);
    // The size asked for counts only in full screen; otherwise the window's size in pixels is
    // taken.
    if (width <= 0 || height <= 0 || !fullscreen) SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
    if (!MakeBackBuffer(width, height)) return kDeviceOutOfMemory;
    m_TargetDirty = true;
    m_InScene = false;
    return kDeviceOk;
}

bool CGlRenderDevice::InitContextObjects() {
    auto& gl = m_Shared->Gl;
    m_HasS3tc = HasGlExtension(gl, "GL_EXT_texture_compression_s3tc");
    m_Fixed = std::make_unique<Program>();
    m_Modulate = std::make_unique<Program>();
    m_Diffuse = std::make_unique<Program>();
    std::string errors;
    if (!BuildProgram(*m_Fixed, kFixedFragmentShader, std::strlen(kFixedFragmentShader), errors) ||
        !BuildProgram(*m_Modulate, kModulateFragmentShader, std::strlen(kModulateFragmentShader), errors) ||
        !BuildProgram(*m_Diffuse, kDiffuseFragmentShader, std::strlen(kDiffuseFragmentShader), errors)) {
        m_Error = "fixed program: " + errors;
        return false;
    }
    // A core context draws only with a vertex array bound. The array also remembers which buffer
    // was bound when each attribute pointer was set, so the buffer is bound before those calls.
    gl.GenVertexArrays(1, &m_Vao);
    gl.BindVertexArray(m_Vao);
    gl.GenBuffers(1, &m_Vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    gl.BufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kScreenVertexStride, reinterpret_cast<void*>(0));
    // A colour word 0xAARRGGBB lies in memory as B, G, R, A, which GL_BGRA puts back in order. The
    // word 0x80FF0000 reaches the shader as red 1.0 and alpha 128 / 255, about 0.5.
    gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kScreenVertexStride, reinterpret_cast<void*>(16));
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kScreenVertexStride, reinterpret_cast<void*>(24));
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    gl.EnableVertexAttribArray(2);

    // Stands in for a missing texture: multiplying by white leaves the vertex colour as it is.
    const uint32_t white = 0xFFFFFFFFu;
    gl.GenTextures(1, &m_White);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_White);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unsized: stored as the BGRA bytes given, like every texture here.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // A sampler object overrides the texture's own filter and wrap settings. The settings thus
    // belong to the stage, as the device interface has it, and not to whichever texture is bound.
    gl.GenSamplers(2, m_Samplers);
    for (int stage = 0; stage < 2; ++stage) {
        gl.SamplerParameteri(m_Samplers[stage], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(m_Samplers[stage], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(m_Samplers[stage], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.SamplerParameteri(m_Samplers[stage], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.ActiveTexture(GLenum(GL_TEXTURE0 + stage));
        gl.BindTexture(GL_TEXTURE_2D, m_White);
        gl.BindSampler(GLuint(stage), m_Samplers[stage]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    m_Shared->BoundUnit0 = m_Shared->White = m_White;
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_SCISSOR_TEST);
    m_Textures[0] = m_Textures[1] = nullptr;
    m_Target = nullptr;
    m_BlendDirty = true;
    // Makes the first draw set GL_BLEND on or off, as the remembered value says nothing about a
    // new context.
    m_GlBlendKnown = false;
    m_Shared->BoundUserProgram = nullptr;
    if (gl.GetError() != GL_NO_ERROR) {
        m_Error = "GL error while setting up the device";
        return false;
    }
    return true;
}

bool CGlRenderDevice::MakeBackBuffer(int width, int height) {
    auto& gl = m_Shared->Gl;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    // At an unchanged size the buffer and its pixels are kept.
    if (m_BackFbo && width == m_BackWidth && height == m_BackHeight) return true;
    // The names are made once; a later resize gives the same texture new storage.
    if (!m_BackTexture) gl.GenTextures(1, &m_BackTexture);
    if (!m_BackFbo) gl.GenFramebuffers(1, &m_BackFbo);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_BackTexture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unsized, so that it is stored as BGRA like the window and the textures:
    // the copy to the window and the read-back convert nothing.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_BackFbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BackTexture, 0);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, m_Shared->BoundUnit0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        m_Error = "back buffer framebuffer incomplete";
        return false;
    }
    m_BackWidth = width;
    m_BackHeight = height;
    // The bindings above replaced the current target, and the viewport may have a new size.
    m_TargetDirty = true;
    return true;
}

// Compiles the fragment source with the common vertex shader and links them. On failure the GL
// objects made so far are deleted, errors holds the compiler's or linker's log, and the program is
// left as it was.
bool CGlRenderDevice::BuildProgram(Program& program, const char* fragmentSource, size_t length,
                                   std::string& errors) {
    auto& gl = m_Shared->Gl;
    auto compile = [&](GLenum kind, const char* source, GLint len) -> GLuint {
        GLuint shader = gl.CreateShader(kind);
        // The length is passed along, so the source needs no terminating zero.
        gl.ShaderSource(shader, 1, &source, &len);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
            errors = log;
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, GLint(std::strlen(kVertexShader)));
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, GLint(length));
    if (!fs) {
        gl.DeleteShader(vs);
        return false;
    }
    GLuint id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, fs);
    // Takes effect at the next link, so it stands before it. The name is the one the built-in
    // fragment shaders give their output.
    gl.BindFragDataLocation(id, 0, "fragColor");
    gl.LinkProgram(id);
    // GL only marks the shaders here; they live on as long as the program they are attached to.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(id, sizeof log - 1, nullptr, log);
        errors = log;
        gl.DeleteProgram(id);
        return false;
    }
    program.Id = id;
    // Gives -1 for a name the program does not use, as with uOps in the modulate and diffuse
    // programs. PrepareDraw then skips that uniform.
    program.View = gl.GetUniformLocation(id, "uView");
    program.Ops = gl.GetUniformLocation(id, "uOps");
    // Uniform1i writes to the program in use, so this one is selected for the moment. Samplers 0
    // and 1 read units 0 and 1 from then on and are not set again.
    gl.UseProgram(id);
    GLint t0 = gl.GetUniformLocation(id, "uTexture0");
    GLint t1 = gl.GetUniformLocation(id, "uTexture1");
    if (t0 >= 0) gl.Uniform1i(t0, 0);
    if (t1 >= 0) gl.Uniform1i(t1, 1);
    gl.UseProgram(0);
    // No program is in use now, so the next draw has to select its own.
    m_CurrentProgram = 0;
    return true;
}

// Needs the context current. The tests let it clean up after a setup that stopped half-way, and
// zeroing the names makes a second run harmless. Textures and shaders held by callers are not
// deleted here.
void CGlRenderDevice::DestroyContextObjects() {
    auto& gl = m_Shared->Gl;
    if (m_Fixed && m_Fixed->Id) gl.DeleteProgram(m_Fixed->Id);
    if (m_Modulate && m_Modulate->Id) gl.DeleteProgram(m_Modulate->Id);
    if (m_Diffuse && m_Diffuse->Id) gl.DeleteProgram(m_Diffuse->Id);
    m_Fixed.reset();
    m_Modulate.reset();
    m_Diffuse.reset();
    if (m_Vbo) gl.DeleteBuffers(1, &m_Vbo);
    if (m_Vao) gl.DeleteVertexArrays(1, &m_Vao);
    if (m_White) gl.DeleteTextures(1, &m_White);
    if (m_Samplers[0]) gl.DeleteSamplers(2, m_Samplers);
    if (m_BackFbo) gl.DeleteFramebuffers(1, &m_BackFbo);
    if (m_BackTexture) gl.DeleteTextures(1, &m_BackTexture);
    m_BackFbo = m_BackTexture = 0;
    m_BackWidth = m_BackHeight = 0;
    m_Vbo = m_Vao = m_White = 0;
    m_Samplers[0] = m_Samplers[1] = 0;
}

void CGlRenderDevice::ReleaseDevice() {
    if (!m_Context) return;
    // Drops the recorded commands without running them, because they hold bare pointers to
    // textures and shaders.
    ForgetFrames();
    m_Shared->TouchHook = nullptr;
    m_Shared->SettleHook = nullptr;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), static_cast<SDL_GLContext>(m_Context));
    if (m_Shared->Alive) DestroyContextObjects();
    // The old Shared lives on in objects callers still hold, and this flag is what stops them from
    // calling GL. A device created later works with a fresh Shared, so those objects stay switched
    // off for good.
    m_Shared->Alive = false;
    m_Shared->BoundUserProgram = nullptr;
    m_CurrentProgram = 0;
    // Objects still held by callers must not touch the next context.
    m_Shared = std::make_shared<Shared>();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    m_Context = nullptr;
    m_Window = nullptr;
    m_Textures[0] = m_Textures[1] = nullptr;
    m_Target = nullptr;
    m_InScene = false;
}

DeviceResult CGlRenderDevice::TestCooperativeLevel() {
    // A GL context is not lost to another application.
    return m_Context ? kDeviceOk : kDeviceLost;
}

DeviceResult CGlRenderDevice::BeginScene() {
    // Scenes do not nest: a second BeginScene without an EndScene is refused.
    if (!m_Context || m_InScene) return kDeviceInvalidCall;
    m_InScene = true;
    auto& gl = m_Shared->Gl;
    // Draws are usually carried out later, often after EndScene, and rely on these two bindings
    // still being in place.
    gl.BindVertexArray(m_Vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    m_TargetDirty = true;
    ApplyTarget();
    return kDeviceOk;
}

DeviceResult CGlRenderDevice::EndScene() {
    if (!m_InScene) return kDeviceInvalidCall;
    m_InScene = false;
    return kDeviceOk;
}

DeviceResult CGlRenderDevice::Present() {
    if (!m_Context) return kDeviceLost;
    // The recorded frame has to be in the back buffer before it is copied.
    SettleFrame();
    auto& gl = m_Shared->Gl;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_BackFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The back buffer has its top row at y = 0 while a window counts from the bottom, so the
    // destination runs from m_BackHeight down to 0 and the copy turns the picture over.
    gl.BlitFramebuffer(0, 0, m_BackWidth, m_BackHeight, 0, m_BackHeight, m_BackWidth, 0, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_TargetDirty = true;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
    return kDeviceOk;
}

// Binds the target only when something has marked it dirty. Code that changes the framebuffer
// binding must therefore set m_TargetDirty, or the next draw goes to the wrong place.
void CGlRenderDevice::ApplyTarget() {
    if (!m_TargetDirty) return;
    auto& gl = m_Shared->Gl;
    if (m_Target) {
        auto* t = static_cast<CGlTexture*>(m_Target);
        gl.BindFramebuffer(GL_FRAMEBUFFER, t->Fbo());
        gl.Viewport(0, 0, GLsizei(t->GetWidth()), GLsizei(t->GetHeight()));
    } else {
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_BackFbo);
        gl.Viewport(0, 0, m_BackWidth, m_BackHeight);
    }
    m_TargetDirty = false;
}

DeviceResult CGlRenderDevice::Clear(uint32_t argb) {
    if (!m_Context) return kDeviceLost;
    // Only a clear of the back buffer ahead of the first draw counts. From there on, the frame's
    // pixels no longer depend on what the buffer held before.
    if (!m_Frame.Drawn && m_Frame.IntoBackBuffer) m_Frame.Cleared = true;
    Record({Command::kClear, argb});
    return kDeviceOk;
}

void CGlRenderDevice::DoClear(uint32_t argb) {
    auto& gl = m_Shared->Gl;
    ApplyTarget();
    // Splits 0xAARRGGBB into fractions: 0x80FF0000 gives red 1.0, green and blue 0 and alpha 128 /
    // 255.
    gl.ClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                  float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

DeviceResult CGlRenderDevice::SetRenderState(RenderStateType state, uint32_t value) {
    Record({Command::kRenderState, uint32_t(state), value});
    return kDeviceOk;
}

// Only notes the values; PrepareDraw passes them to GL, so several changes between two draws cost
// one call.
void CGlRenderDevice::DoSetRenderState(RenderStateType state, uint32_t value) {
    switch (state) {
    case RsAlphaBlendEnable: m_BlendEnabled = value != 0; m_BlendDirty = true; break;
    case RsSrcBlend: m_SrcBlend = value; m_BlendDirty = true; break;
    case RsDestBlend: m_DestBlend = value; m_BlendDirty = true; break;
    default: break;  // no depth, lighting, culling or clipping here
    }
}

DeviceResult CGlRenderDevice::SetTextureStageState(uint32_t stage, TextureStageStateType state, uint32_t value) {
    // Only the two operations of stage 0 affect the picture. Other states are accepted and
    // dropped, so they cannot make two frames look different either.
    if (stage == 0 && (state == TssColorOp || state == TssAlphaOp))
        Record({Command::kStageState, uint32_t(state), value});
    return kDeviceOk;
}

DeviceResult CGlRenderDevice::SetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) {
    // There are two samplers, so higher stages are refused here, before the stage is used as an
    // index.
    if (!m_Context || stage > 1) return kDeviceInvalidCall;
    Record({Command::kSamplerState, uint32_t(state), value, stage});
    return kDeviceOk;
}

void CGlRenderDevice::DoSetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) {
    auto& gl = m_Shared->Gl;
    GLuint sampler = m_Samplers[stage];
    auto address = [](uint32_t v) -> GLint {
        // Modes other than wrap and mirror are clamped to the edge.
        return v == TaddressWrap ? GL_REPEAT : v == TaddressMirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    };
    switch (state) {
    case SampAddressU: gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(value)); break;
    case SampAddressV: gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(value)); break;
    case SampMagFilter:
        gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, value == TexfPoint ? GL_NEAREST : GL_LINEAR);
        break;
    case SampMinFilter:
        gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, value == TexfPoint ? GL_NEAREST : GL_LINEAR);
        break;
    case SampMipFilter: break;  // one level only
    }
}

DeviceResult CGlRenderDevice::SetTexture(uint32_t stage, IDeviceTexture* texture) {
    if (!m_Context || stage > 1) return kDeviceInvalidCall;
    Command c{Command::kTexture, stage};
    c.Object = texture;
    // The serial is taken now and stored with the command. Setting the same texture after an
    // upload gives a different command, and the frame comparison notices it.
    c.Serial = texture ? static_cast<CGlTexture*>(texture)->Serial() : 0;
    Record(c);
    return kDeviceOk;
}

void CGlRenderDevice::DoSetTexture(uint32_t stage, IDeviceTexture* texture) {
    auto& gl = m_Shared->Gl;
    m_Textures[stage] = texture;
    GLuint id = texture ? static_cast<CGlTexture*>(texture)->Id() : m_White;
    gl.ActiveTexture(GLenum(GL_TEXTURE0 + stage));
    gl.BindTexture(GL_TEXTURE_2D, id);
    // Unit 0 is made active again so that stage 1 is not left selected for a later texture call.
    gl.ActiveTexture(GL_TEXTURE0);
    if (stage == 0) m_Shared->BoundUnit0 = id;
}

DeviceResult CGlRenderDevice::SetFVF(uint32_t fvf) {
    // A refused format is stored as well, so DrawPrimitiveUP goes on refusing until the right one
    // is set.
    m_Fvf = fvf;
    return fvf == kFvfScreenVertex ? kDeviceOk : kDeviceInvalidCall;
}

DeviceResult CGlRenderDevice::SetPixelShader(IDevicePixelShader* shader) {
    Command c{Command::kPixelShader};
    c.Object = shader;
    c.Serial = shader ? static_cast<CGlPixelShader*>(shader)->Serial() : 0;
    Record(c);
    return kDeviceOk;
}

// Follows the target in two places: m_Frame.IntoBackBuffer changes at once for the calls still
// being recorded, while m_Target changes only when the command is replayed.
DeviceResult CGlRenderDevice::SetRenderTarget(IDeviceTexture* target) {
    if (target && !target->IsRenderTarget()) return kDeviceInvalidCall;
    // What a frame draws into a texture outlives the frame: such a frame is
    // always drawn.
    m_Frame.IntoBackBuffer = !target;
    if (target) {
        m_Frame.Redraws = false;
        // Comes before the command takes the serial, so a later SetTexture of this target carries
        // the new number and its old contents are not taken for the current ones.
        static_cast<CGlTexture*>(target)->ContentsChange();
    }
    Command c{Command::kTarget};
    c.Object = target;
    c.Serial = target ? static_cast<CGlTexture*>(target)->Serial() : 0;
    Record(c);
    return kDeviceOk;
}

// Textures, shader and target are compared by serial, not by address, so equal states mean equal
// contents too.
bool CGlRenderDevice::States::operator==(const States& o) const {
    return ColorOp == o.ColorOp && AlphaOp == o.AlphaOp && SrcBlend == o.SrcBlend && DestBlend == o.DestBlend &&
           BlendEnabled == o.BlendEnabled && Textures[0] == o.Textures[0] && Textures[1] == o.Textures[1] &&
           Shader == o.Shader && Target == o.Target && std::memcmp(Samplers, o.Samplers, sizeof Samplers) == 0;
}

// Takes the states as replayed so far, not as recorded. SettleFrame therefore replays a frame to
// its end before StartFrame asks for them.
CGlRenderDevice::States CGlRenderDevice::MadeStates() const {
    States states;
    states.ColorOp = m_ColorOp;
    states.AlphaOp = m_AlphaOp;
    states.SrcBlend = m_SrcBlend;
    states.DestBlend = m_DestBlend;
    states.BlendEnabled = m_BlendEnabled;
    states.Textures[0] = m_TextureSerials[0];
    states.Textures[1] = m_TextureSerials[1];
    states.Shader = m_ShaderSerial;
    states.Target = m_TargetSerial;
    std::memcpy(states.Samplers, m_SamplerValues, sizeof states.Samplers);
    return states;
}

// Ends the recorded frame: finds how it differs from the one in the back buffer, replays as much
// as that needs, and keeps it as the frame to compare with next.
void CGlRenderDevice::SettleFrame() {
    bool draws = false;
    for (const Command& c : m_Frame.Commands) draws = draws || c.Kind == Command::kClear || c.Kind == Command::kDraw;
    if (!draws) {
        // States alone: the back buffer keeps the pixels of the frame shown.
        Replay(true);
        StartFrame();
        return;
    }
    const Change change = FindChange();
    if (change.Kind == Change::kPart) {
        // Outside the rectangle every draw is the one already made there.
        auto& gl = m_Shared->Gl;
        gl.Enable(GL_SCISSOR_TEST);
        // The back buffer has its top row at y = 0, so the rectangle needs no turning over for GL.
        gl.Scissor(change.X0, change.Y0, change.X1 - change.X0, change.Y1 - change.Y0);
        Replay(true);
        // The scissor also limits the copy to the window and later clears, so it must be off again
        // before Present goes on.
        gl.Disable(GL_SCISSOR_TEST);
        ++m_FramesRedrawnInPart;
    } else {
        // The states still go through: the next frames build on them.
        Replay(change.Kind == Change::kWhole);
        if (change.Kind == Change::kNone) ++m_FramesNotRedrawn;
    }
    // A frame can be compared against only if its own calls gave all its pixels.
    m_ShownValid = m_Frame.Redraws;
    // Moves the finished frame to m_Shown without copying. StartFrame then empties the older one
    // and can fill its memory again.
    std::swap(m_Frame, m_Shown);
    StartFrame();
}

// Goes through both frames command by command. Each pair must be equal, except that draws of the
// same type and count may differ in their vertices; those vertices, old and new, span the
// rectangle to draw again. Anything else that differs ends the search with the Change as it was
// constructed.
CGlRenderDevice::Change CGlRenderDevice::FindChange() const {
    Change change;
    // The frame's calls must give its pixels alone, from the same states and
    // over the same contents as the frame in the back buffer.
    if (!m_Frame.Redraws || !m_ShownValid || !(m_Frame.Start == m_Shown.Start) ||
        m_Frame.Commands.size() != m_Shown.Commands.size())
        return change;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool moved = false;
    auto take = [&](const uint8_t* vertices, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            float x, y;
            std::memcpy(&x, vertices + size_t(i) * kScreenVertexStride, 4);
            std::memcpy(&y, vertices + size_t(i) * kScreenVertexStride + 4, 4);
            if (!std::isfinite(x) || !std::isfinite(y)) return false;
            // The first vertex starts the box and moved records that there is one, so the zeros
            // above never count as a point.
            if (!moved) x0 = x1 = x, y0 = y1 = y;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            moved = true;
        }
        return true;
    };
    for (size_t i = 0; i < m_Frame.Commands.size(); ++i) {
        const Command& a = m_Frame.Commands[i];
        const Command& b = m_Shown.Commands[i];
        if (a.Kind == Command::kDraw && b.Kind == Command::kDraw && a.A == b.A && a.B == b.B) {
            const uint32_t count = PrimitiveVertexCount(PrimitiveType(a.A), a.B);
            const uint8_t* now = m_Frame.Vertices.data() + a.C;
            const uint8_t* before = m_Shown.Vertices.data() + b.C;
            if (std::memcmp(now, before, size_t(count) * kScreenVertexStride) == 0) continue;
            // Both places matter: a shape that went from x 100..130 to 110..140 must vanish from
            // the old one and appear in the new one, so the box is 100..140.
            if (!take(now, count) || !take(before, count)) return change;
        } else if (!(a == b)) {
            return change;
        }
    }
    if (!moved) {
        change.Kind = Change::kNone;
        return change;
    }
    // Whole pixels, with a margin for the half-pixel offset and the filter,
    // grown to whole tiles of the software rasteriser: a tile it draws whole
    // comes out as in a drawing of the whole frame.
    constexpr int kTile = 64;
    auto down = [](float v) { return int(std::floor(v / kTile)) * kTile; };
    auto up = [](float v) { return int(std::ceil(v / kTile)) * kTile; };
    // Keeps the conversion to int below within its range.
    if (x0 < -1e6f || y0 < -1e6f || x1 > 1e6f || y1 > 1e6f) return change;
    // The box 100..140 becomes down(98) = 64 and up(143) = 192. Flooring also rounds negative
    // values outwards, -5 to -64, before the limit of 0 applies.
    change.X0 = std::max(0, down(x0 - 2));
    change.Y0 = std::max(0, down(y0 - 2));
    change.X1 = std::min(m_BackWidth, up(x1 + 3));
    change.Y1 = std::min(m_BackHeight, up(y1 + 3));
    if (change.X1 <= change.X0 || change.Y1 <= change.Y0) {
        change.Kind = Change::kNone;  // changed only off the back buffer
        return change;
    }
    // Most of the target: the rectangle would save little.
    const int64_t area = int64_t(change.X1 - change.X0) * (change.Y1 - change.Y0);
    // On 800 x 600, 480000 pixels, a rectangle of 640 x 384 has 245760, more than half, so the
    // whole frame is drawn; one of 512 x 384 has 196608 and is drawn alone.
    change.Kind = area * 2 > int64_t(m_BackWidth) * m_BackHeight ? Change::kWhole : Change::kPart;
    return change;
}

// Nothing is carried out here. Commands also stay in the list after a replay, since the comparison
// at the end of the frame needs them all.
void CGlRenderDevice::Record(const Command& command) {
    m_Frame.Commands.push_back(command);
}

void CGlRenderDevice::StartFrame() {
    m_Frame.Commands.clear();
    m_Frame.Vertices.clear();
    m_Frame.Redraws = true;
    m_Frame.Cleared = false;
    m_Frame.Drawn = false;
    m_Frame.IntoBackBuffer = !m_Target;
    // The states the next frame builds on. Two frames with equal commands still differ if they
    // began from different states.
    m_Frame.Start = MadeStates();
    m_Replayed = 0;
}

void CGlRenderDevice::ForgetFrames() {
    StartFrame();
    m_Shown.Commands.clear();
    m_Shown.Vertices.clear();
    m_ShownValid = false;
}

// Runs the waiting commands ahead of Present. The object is the texture or shader about to change
// or go away, or null when only the pixels are wanted. If a draw or clear was waiting, or the
// frame names the object, Redraws goes false: this frame is then drawn in full, and the next one
// has nothing to compare with.
void CGlRenderDevice::ReplayFrame(const void* object) {
    for (size_t i = 0; i < m_Frame.Commands.size(); ++i) {
        const Command& c = m_Frame.Commands[i];
        // Drawn in part before Present: the back buffer is no longer the calls' alone.
        if (i >= m_Replayed && (c.Kind == Command::kClear || c.Kind == Command::kDraw)) m_Frame.Redraws = false;
        // Its serial no longer tells what the frame drew with.
        if (object && c.Object == object) m_Frame.Redraws = false;
    }
    Replay(true);
}

void CGlRenderDevice::Replay(bool draw) {
    // Goes on where the last replay stopped, so a command runs once even when a lock in mid-frame
    // has already run the first part.
    for (; m_Replayed < m_Frame.Commands.size(); ++m_Replayed) {
        const Command& c = m_Frame.Commands[m_Replayed];
        switch (c.Kind) {
        case Command::kClear:
            // Without draw a clear or draw is passed over for good, as it still counts as
            // replayed.
            if (draw) DoClear(c.A);
            break;
        case Command::kRenderState:
            DoSetRenderState(RenderStateType(c.A), c.B);
            break;
        case Command::kStageState:
            if (c.A == TssColorOp) m_ColorOp = c.B;
            else m_AlphaOp = c.B;
            break;
        case Command::kSamplerState:
            DoSetSamplerState(c.C, SamplerStateType(c.A), c.B);
            // Kept beside the GL call because MadeStates compares these values; the mask holds the
            // column within 0 to 7.
            m_SamplerValues[c.C][c.A & 7] = c.B;
            break;
        case Command::kTexture:
            DoSetTexture(c.A, static_cast<IDeviceTexture*>(c.Object));
            m_TextureSerials[c.A] = c.Serial;
            break;
        case Command::kPixelShader:
            m_Shared->BoundUserProgram = c.Object ? static_cast<CGlPixelShader*>(c.Object)->Get() : nullptr;
            // Makes the next draw select its program anew.
            m_CurrentProgram = 0;
            m_ShaderSerial = c.Serial;
            break;
        case Command::kTarget:
            m_Target = static_cast<IDeviceTexture*>(c.Object);
            m_TargetDirty = true;
            m_TargetSerial = c.Serial;
            break;
        case Command::kDraw:
            if (draw) DoDraw(PrimitiveType(c.A), c.B, m_Frame.Vertices.data() + c.C);
            break;
        }
    }
}

bool CGlRenderDevice::DrawsOpaque(const Program* program, bool opaqueVertices) const {
    // Source-alpha blending of an opaque source gives the source itself.
    if (!opaqueVertices || m_SrcBlend != BlendSrcAlpha || m_DestBlend != BlendInvSrcAlpha) return false;
    if (program == m_Diffuse.get()) return true;
    // Texture times vertex colour is opaque only when both are. The general program and callers'
    // shaders do not qualify, as their alpha is not known here.
    return program == m_Modulate.get() && m_Textures[0] && static_cast<CGlTexture*>(m_Textures[0])->IsOpaque();
}

// A caller's shader goes first. Next come the two short programs for texture times diffuse, where
// a missing texture means white and so the diffuse colour alone. Any other pair of operations
// needs the general program.
CGlRenderDevice::Program* CGlRenderDevice::ChosenProgram() const {
    if (m_Shared->BoundUserProgram) return m_Shared->BoundUserProgram;
    if (m_ColorOp == TopModulate && m_AlphaOp == TopModulate) return m_Textures[0] ? m_Modulate.get() : m_Diffuse.get();
    return m_Fixed.get();
}

int CGlRenderDevice::TargetWidth() const { return m_Target ? int(m_Target->GetWidth()) : m_BackWidth; }
int CGlRenderDevice::TargetHeight() const { return m_Target ? int(m_Target->GetHeight()) : m_BackHeight; }

// Brings GL in line with the replayed states just before a draw and leaves out calls that would
// change nothing.
void CGlRenderDevice::PrepareDraw(bool opaqueVertices) {
    auto& gl = m_Shared->Gl;
    ApplyTarget();
    Program* chosen = ChosenProgram();
    if (m_BlendDirty) {
        gl.BlendFunc(GlBlendFactor(m_SrcBlend), GlBlendFactor(m_DestBlend));
        m_BlendDirty = false;
    }
    // Blending is switched off where it would only give the source back, which saves reading the
    // target.
    const bool blend = m_BlendEnabled && !DrawsOpaque(chosen, opaqueVertices);
    if (!m_GlBlendKnown || blend != m_GlBlend) {
        if (blend) gl.Enable(GL_BLEND);
        else gl.Disable(GL_BLEND);
        m_GlBlend = blend;
        m_GlBlendKnown = true;
    }
    Program& p = *chosen;
    // Selected before the uniforms below, which go to the program in use.
    if (m_CurrentProgram != p.Id) {
        gl.UseProgram(p.Id);
        m_CurrentProgram = p.Id;
    }
    const int w = TargetWidth(), h = TargetHeight();
    // A target of 800 x 600 gives 0.0025 and about 0.00333. The limit of 1 keeps a zero size from
    // dividing.
    float view[3] = {2.0f / float(std::max(w, 1)), 2.0f / float(std::max(h, 1)), 0.0f};
    if (p.View >= 0 && std::memcmp(view, p.LastView, sizeof view) != 0) {
        gl.Uniform4f(p.View, view[0], view[1], view[2], 0.0f);
        std::memcpy(p.LastView, view, sizeof view);
    }
    if (p.Ops >= 0 && (p.LastOps[0] != int(m_ColorOp) || p.LastOps[1] != int(m_AlphaOp))) {
        gl.Uniform2i(p.Ops, GLint(m_ColorOp), GLint(m_AlphaOp));
        p.LastOps[0] = int(m_ColorOp);
        p.LastOps[1] = int(m_AlphaOp);
    }
}

DeviceResult CGlRenderDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                              uint32_t stride) {
    if (!m_Context || !m_InScene) return kDeviceInvalidCall;
    // The attribute pointers were set once for this one vertex layout, so no other can be drawn.
    if (stride != kScreenVertexStride || m_Fvf != kFvfScreenVertex) return kDeviceInvalidCall;
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kDeviceOk;
    if (count * stride > kStreamBytes) return kDeviceInvalidCall;
    // A draw over pixels that no clear has reset, or into a texture, depends on more than this
    // frame's calls, so the frame cannot be compared or left out.
    if (!m_Frame.Cleared || !m_Frame.IntoBackBuffer) m_Frame.Redraws = false;
    m_Frame.Drawn = true;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // The command keeps an offset, not a pointer, because the vertex store may move as it grows.
    // The copy also lets the caller reuse its vertices as soon as this returns.
    const size_t at = m_Frame.Vertices.size();
    m_Frame.Vertices.insert(m_Frame.Vertices.end(), bytes, bytes + size_t(count) * stride);
    Record({Command::kDraw, uint32_t(type), primitiveCount, uint32_t(at)});
    return kDeviceOk;
}

void CGlRenderDevice::DoDraw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* bytes) {
    const uint32_t stride = kScreenVertexStride;
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    bool opaqueVertices = true;
    // Alpha is the top byte of the colour word, at offset 16 + 3 in the vertex. The loop ends at
    // the first vertex that is not opaque.
    for (uint32_t i = 0; i < count && opaqueVertices; ++i)
        opaqueVertices = bytes[size_t(i) * stride + kDiffuseOffset + 3] == 0xFF;
    // An untextured draw whose blending gives the source itself.
    uint32_t colour = 0;
    // A clear can replace the draw when blending is off, is source-alpha over opaque colours, or
    // is one and zero. The corner test stands last, after the cheaper ones.
    if (opaqueVertices && ChosenProgram() == m_Diffuse.get() &&
        (!m_BlendEnabled || (m_SrcBlend == BlendSrcAlpha && m_DestBlend == BlendInvSrcAlpha) ||
         (m_SrcBlend == BlendOne && m_DestBlend == BlendZero)) &&
        CoversTargetWithOneColour(type, count, bytes, stride, TargetWidth(), TargetHeight(), colour)) {
        // PrepareDraw is passed by, so changed blend states stay marked for the next real draw.
        // During a partial replay the scissor limits the clear just as it would the triangles.
        DoClear(colour);
        return;
    }
    PrepareDraw(opaqueVertices);
    auto& gl = m_Shared->Gl;
    // Orphan the buffer, then fill it: the driver never waits on a previous draw.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * stride, bytes, GL_STREAM_DRAW);
    gl.DrawArrays(GlPrimitive(type), 0, GLsizei(count));
}

std::unique_ptr<IDeviceTexture> CGlRenderDevice::CreateTexture(uint32_t width, uint32_t height, TextureFormat format,
                                                               TextureUsage usage, DeviceResult* result) {
    auto fail = [&](DeviceResult r) -> std::unique_ptr<IDeviceTexture> {
        if (result) *result = r;
        return nullptr;
    };
    if (!m_Context) return fail(kDeviceLost);
    // A row size of 0 is refused along with an empty side, before any GL call.
    if (width == 0 || height == 0 || TextureRowBytes(format, width) == 0) return fail(kDeviceInvalidCall);
    // Compressed formats need the driver's extension and are not offered as render targets.
    if (IsDxtFormat(format) && (!m_HasS3tc || usage == UsageRenderTarget)) return fail(kDeviceNotAvailable);
    GLint maxSize = 0;
    m_Shared->Gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) return fail(kDeviceInvalidCall);
    auto texture = std::make_unique<CGlTexture>(m_Shared, width, height, format, usage == UsageRenderTarget);
    // On failure the texture object goes out of scope and frees its GL names.
    if (!texture->Create()) return fail(kDeviceOutOfMemory);
    // Creation disturbed the framebuffer binding.
    m_TargetDirty = true;
    if (result) *result = kDeviceOk;
    return texture;
}

std::unique_ptr<IDevicePixelShader> CGlRenderDevice::CreatePixelShader(const char* source, size_t length,
                                                                       std::string& errors) {
    if (!m_Context) {
        errors = "no device";
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    if (!BuildProgram(*program, source, length, errors)) return nullptr;
    return std::make_unique<CGlPixelShader>(m_Shared, std::move(program));
}

std::unique_ptr<IDeviceQuery> CGlRenderDevice::CreateEventQuery(DeviceResult* result) {
    if (!m_Context) {
        if (result) *result = kDeviceLost;
        return nullptr;
    }
    if (result) *result = kDeviceOk;
    // The fence itself is made by Issue, so a new query has nothing to report yet.
    return std::make_unique<CGlQuery>(m_Shared);
}

void CGlRenderDevice::GetBackBufferSize(int& width, int& height) const {
    width = m_BackWidth;
    height = m_BackHeight;
}

DeviceResult CGlRenderDevice::ReadBackBuffer(int x, int y, int width, int height, uint32_t* dst, int dstPitch) {
    if (!m_Context) return kDeviceLost;
    // The rectangle must lie wholly inside the back buffer; it is refused, not cut to fit.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > m_BackWidth || y + height > m_BackHeight)
        return kDeviceInvalidCall;
    if (width == 0 || height == 0) return kDeviceOk;
    // Puts the calls made so far into the buffer, so the pixels include a frame not yet presented.
    // If clears or draws were waiting, that frame can no longer be skipped or drawn in part.
    ReplayFrame(nullptr);
    auto& gl = m_Shared->Gl;
    // Read into packed rows first, because the rows of the destination may be further apart.
    std::vector<uint32_t> rows(size_t(width) * size_t(height));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_BackFbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // The read binding was changed above and has to be set again before the next draw.
    m_TargetDirty = true;
    if (gl.GetError() != GL_NO_ERROR) return kDeviceFailed;
    // The back buffer keeps the top row first.
    for (int row = 0; row < height; ++row) {
        const uint32_t* src = rows.data() + size_t(row) * size_t(width);
        // dstPitch counts 32-bit words, not bytes.
        uint32_t* out = dst + size_t(row) * size_t(dstPitch);
        // Blending may leave any alpha in the back buffer, so the pixels are handed out as opaque.
        for (int col = 0; col < width; ++col) out[col] = src[col] | 0xFF000000u;
    }
    return kDeviceOk;
}

}  // namespace kw::platform
