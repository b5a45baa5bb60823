/*
 * Decodes PNG and JPEG data into 32-bit 0xAARRGGBB pixels, writes both formats and shrinks
 * pictures. The path calls load the file through the game pack and pass its bytes to the memory
 * calls, which set the source and then call the format's Run. Run pulls input through Read or
 * ReadRest, checks the size before allocating, and delivers either a fresh malloc block or the
 * caller's own buffer held in m_Into. Library errors come back by longjmp to a setjmp branch that
 * destroys the library's state and returns false.
 */
#include "graphics/ImageDecoders.h"

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Keyword.h"

#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kw::misc::imagelib {

DecodedImage::~DecodedImage() { Free(); }

// Pixels must come from malloc, since they go back through std::free. Clearing the pointer makes a
// second call, or the destructor after it, harmless.
void DecodedImage::Free() {
    std::free(pixels);
    pixels = nullptr;
    width = height = 0;
}

namespace {

bool SizeAccepted(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           uint64_t(width) * height <= kMaxImagePixels;
}

void StoreSize(int32_t* width, int32_t* height, uint32_t w, uint32_t h) {
    if (width) *width = int32_t(w);
    if (height) *height = int32_t(h);
}

// Hands the decoded pixels to out, freeing what it held.
void Deliver(DecodedImage* out, uint32_t* pixels, uint32_t w, uint32_t h) {
    // Has to come first, as Free also clears the pointer and size set below. From here on out owns
    // the block.
    out->Free();
    out->width = int32_t(w);
    out->height = int32_t(h);
    out->pixels = pixels;
    out->format = 3;
}

// Reads the whole file, runs the call on it and hands the buffer back.
template <class F>
bool WithFile(const char* path, F&& call) {
    if (!path || !*path) return false;
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = pack.LoadFile(path, &size);
    if (!data) return false;
    bool ok = call(data, size_t(size));
    // The file's bytes are valid only up to here, so call must be done with them when it returns.
    pack.FreeFile(data);
    return ok;
}

}  // namespace

bool CImageDecoder::ReadInfoFromMemory(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    SetMemory(data, size);
    return Run(true, width, height, nullptr);
}

bool CImageDecoder::DecodeFromMemory(const uint8_t* data, size_t size, DecodedImage* out) {
    SetMemory(data, size);
    if (!out) return false;
    return Run(false, nullptr, nullptr, out);
}

bool CImageDecoder::DecodeIntoFromMemory(const uint8_t* data, size_t size, uint32_t* pixels, size_t capacity,
                                         int32_t* width, int32_t* height) {
    SetMemory(data, size);
    if (!pixels) return false;
    // m_Into makes Run write to the caller's memory; capacity counts pixels, not bytes. Both are
    // cleared after Run so that a later Decode on the same decoder allocates its own block again.
    m_Into = pixels;
    m_IntoCapacity = capacity;
    const bool ok = Run(false, width, height, nullptr);
    m_Into = nullptr;
    m_IntoCapacity = 0;
    return ok;
}

bool CImageDecoder::ReadInfo(const char* path, int32_t* width, int32_t* height) {
    return WithFile(path, [&](const uint8_t* d, size_t n) { return ReadInfoFromMemory(d, n, width, height); });
}

bool CImageDecoder::Decode(const char* path, DecodedImage* out) {
    return WithFile(path, [&](const uint8_t* d, size_t n) { return DecodeFromMemory(d, n, out); });
}

size_t CImageDecoder::Read(void* destination, size_t count) {
    if (!destination || !m_Data || m_Position >= m_Size || count == 0) return 0;
    // A request past the end is cut short: with 10 bytes and the position at 8, asking for 4
    // copies 2, and the next call returns 0.
    size_t n = std::min(count, m_Size - m_Position);
    std::memcpy(destination, m_Data + m_Position, n);
    m_Position += n;
    return n;
}

const uint8_t* CImageDecoder::ReadRest(size_t* count) {
    *count = m_Data && m_Position < m_Size ? m_Size - m_Position : 0;
    const uint8_t* rest = *count ? m_Data + m_Position : nullptr;
    m_Position += *count;
    return rest;
}

// ---- PNG ----

namespace {

struct PngContext {
    CImageDecoder* decoder;
    char* error;
    jmp_buf jump;
};

void PngRead(png_structp png, png_bytep dst, png_size_t count) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // libpng's read callback has no way to report a short read, so anything less than count has to
    // become an error.
    if (!ctx || !ctx->decoder || ctx->decoder->Read(dst, count) != count) png_error(png, "Read Error");
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    // Copied before the jump, because libpng may have built the text in a stack frame that the
    // jump discards.
    std::snprintf(ctx->error, 256, "%s", message ? message : "");
    longjmp(ctx->jump, 1);
}

// Warnings are not failures and stay off stderr.
void PngWarning(png_structp, png_const_charp) {}

// The most one chunk may allocate: libpng would otherwise allocate whatever
// a chunk's length claims.
constexpr png_alloc_size_t kMaxPngChunkBytes = 4u << 20;
// Ancillary chunks that do not change the decoded pixels. libpng reads the
// text chunks whole into memory whatever the limit above, so these are
// skipped unread, as unknown chunks are.
const png_byte kSkippedPngChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0tIME\0"
                                     "pHYs\0oFFs\0sBIT\0cHRM\0sRGB\0gAMA\0bKGD";

}  // namespace

bool CPNGDecoder::Run(bool infoOnly, int32_t* width, int32_t* height, DecodedImage* out) {
    m_Error[0] = 0;
    if (!m_Data) return false;
    PngContext ctx{this, m_Error, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Volatile: they change between setjmp and a possible jump back.
    uint32_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(ctx.jump)) {
        // m_Into belongs to the caller and must not be freed; a block from malloc is ours. When
        // the error came before the allocation, pixels is null, which std::free accepts.
        if (pixels != m_Into) std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &ctx, PngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, 256);
    // Each name takes five bytes, four letters and a zero, the last zero being the literal's own
    // terminator: 85 bytes make 17 names.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedPngChunks, int(sizeof kSkippedPngChunks / 5));
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!SizeAccepted(w, h)) png_error(png, "Image too large");
    if (infoOnly) {
        StoreSize(width, height, w, h);
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // These requests bring the PNG colour types to four 8-bit channels: palettes and low-depth
    // gray are expanded, 16-bit samples cut to 8, and missing alpha filled with 0xFF. With
    // png_set_bgr the bytes lie as B, G, R, A, which a little-endian machine reads as 0xAARRGGBB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Has to follow the requests above and precede png_get_rowbytes, which would otherwise still
    // give the file's own row size.
    png_read_update_info(png, info);
    // The rows below are spaced w pixels apart, so a longer row would run into the next one and
    // past the end of the last. A width of 100 must give 400 bytes.
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "Unexpected row size");

    if (m_Into && size_t(w) * h > m_IntoCapacity) png_error(png, "Buffer too small");
    pixels = m_Into ? m_Into : static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!pixels || !rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels + size_t(y) * w);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    // DecodeIntoFromMemory passes a null out, so Deliver must not be reached while m_Into is set.
    if (m_Into) StoreSize(width, height, w, h);
    else Deliver(out, pixels, w, h);
    return true;
}

// ---- JPEG ----

namespace {

constexpr size_t kJpegBufferSize = 2;  // the end marker supplied past the end

// base has to stay the first member: the library knows only the jpeg_error_mgr pointer, and
// JpegErrorExit casts it back to JpegError. JpegSource depends on the same layout.
struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

struct JpegSource {
    jpeg_source_mgr base;
    CImageDecoder* decoder;
    bool started;
    JOCTET buffer[kJpegBufferSize];
};

// Replaces the library's default error_exit, which ends the process. libjpeg does not expect this
// function to return.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A cleared compress or decompress struct whose errors jump to err.jump.
template <class Info>
void InitJpegErrors(Info& cinfo, JpegError& err) {
    // Clearing first lets the cleanup branch call jpeg_destroy even when creation itself failed,
    // because it skips a null memory manager. err has to be set before creation, which already
    // reports errors through it.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
}

void JpegInitSource(j_decompress_ptr) {}

// The file is in memory: the library reads the rest of it in place, which
// also keeps its Huffman decoder on the path for long inputs.
boolean JpegFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t n = 0;
    const uint8_t* rest = src->decoder->ReadRest(&n);
    src->base.next_input_byte = rest;
    if (n == 0) {
        // No data on the first fill is an error. Later it means a file that was cut off: the
        // library gets a warning and the two bytes of an end marker, so it finishes the picture
        // from what it has.
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->base.next_input_byte = src->buffer;
        n = 2;
    }
    src->started = true;
    src->base.bytes_in_buffer = n;
    return TRUE;
}

void JpegSkip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0) return;
    // A skip past the end of the data also ends, since each further fill supplies two marker
    // bytes. To skip 5 with 3 left, the 3 are used up, a fill brings 2, and those are stepped
    // over, leaving an empty buffer.
    while (count > long(src->base.bytes_in_buffer)) {
        count -= long(src->base.bytes_in_buffer);
        JpegFill(cinfo);
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= size_t(count);
}

void JpegTerm(j_decompress_ptr) {}

}  // namespace

bool CJPEGDecoder::Run(bool infoOnly, int32_t* width, int32_t* height, DecodedImage* out) {
    if (!m_Data) return false;
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegSource source;
    InitJpegErrors(cinfo, err);
    uint32_t* volatile pixels = nullptr;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(err.jump)) {
        if (pixels != m_Into) std::free(pixels);
        std::free(row);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    source.base.init_source = JpegInitSource;
    source.base.fill_input_buffer = JpegFill;
    source.base.skip_input_data = JpegSkip;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = JpegTerm;
    source.base.next_input_byte = nullptr;
    source.base.bytes_in_buffer = 0;
    source.decoder = this;
    source.started = false;
    cinfo.src = &source.base;

    jpeg_read_header(&cinfo, TRUE);
    if (!SizeAccepted(cinfo.image_width, cinfo.image_height)) ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
#ifdef JCS_EXTENSIONS
    // libjpeg-turbo writes RGB straight in the B, G, R, 0xFF memory order of
    // our pixels.
    constexpr int kComponents = 4;
    cinfo.out_color_space = JCS_EXT_BGRX;
#else
    constexpr int kComponents = 3;
    cinfo.out_color_space = JCS_RGB;
#endif
    // Only gray and three-component pictures convert to RGB; CMYK and YCCK
    // are refused here already, before any decoding.
    const bool convertible = (cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE) ||
                             (cinfo.num_components == 3 &&
                              (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB));
    // The output size and components without starting the decompressor.
    jpeg_calc_output_dimensions(&cinfo);
    // Another number of components would not fit the row layout used below, so it is refused. This
    // is a plain return, not a jump, and has to destroy the struct itself.
    if (!convertible || cinfo.output_components != kComponents ||
        !SizeAccepted(cinfo.output_width, cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    uint32_t w = cinfo.output_width, h = cinfo.output_height;
    if (infoOnly) {
        StoreSize(width, height, w, h);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    jpeg_start_decompress(&cinfo);
    // The buffers are sized from w and h, which were calculated before the decompressor started,
    // so they have to agree with what it will really write.
    if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != kComponents) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (m_Into && size_t(w) * h > m_IntoCapacity) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    pixels = m_Into ? m_Into : static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
    if (kComponents == 3) row = static_cast<JSAMPLE*>(std::malloc(size_t(w) * 3));
    if (!pixels || (kComponents == 3 && !row)) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    while (cinfo.output_scanline < h) {
        uint32_t y = cinfo.output_scanline;
        uint32_t* dst = pixels + size_t(y) * w;
        JSAMPROW rows[1] = {kComponents == 4 ? reinterpret_cast<JSAMPLE*>(dst) : row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
        // Bytes 0x12, 0x34, 0x56 become 0xFF123456; a JPEG carries no alpha, so the pixel is made
        // opaque.
        if (kComponents == 3)
            for (uint32_t x = 0; x < w; ++x)
                dst[x] = 0xFF000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    if (m_Into) StoreSize(width, height, w, h);
    else Deliver(out, pixels, w, h);
    return true;
}

// ---- Selection by extension ----

namespace {
enum class Kind { None, Png, Jpeg };
// Only the text from the last dot counts, so "sky.jpg.png" is taken as PNG. The file's contents
// play no part in the choice.
Kind KindOf(const char* path) {
    if (!path) return Kind::None;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return Kind::None;
    if (kw::core::IsKeyword(dot, ".png")) return Kind::Png;
    if (kw::core::IsKeyword(dot, ".jpg")) return Kind::Jpeg;
    return Kind::None;
}
}  // namespace

bool ReadImageInfo(const char* path, int32_t* width, int32_t* height) {
    switch (KindOf(path)) {
    case Kind::Png: return CPNGDecoder().ReadInfo(path, width, height);
    case Kind::Jpeg: return CJPEGDecoder().ReadInfo(path, width, height);
    case Kind::None: break;
    }
    return false;
}

bool DecodeImageFile(const char* path, DecodedImage* out) {
    switch (KindOf(path)) {
    case Kind::Png: return CPNGDecoder().Decode(path, out);
    case Kind::Jpeg: return CJPEGDecoder().Decode(path, out);
    case Kind::None: break;
    }
    return false;
}

// ---- Writer and downscale ----

bool WriteJpegFile(const char16_t* path, const uint32_t* pixels, int width, int height, int quality) {
    if (!path || !pixels || width <= 0 || height <= 0) return false;
    FILE* file = kw::core::OpenFile(path, "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    InitJpegErrors(cinfo, err);
    JSAMPLE* volatile row = nullptr;
    if (setjmp(err.jump)) {
        std::free(row);
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The library only borrows the FILE and does not close it when destroyed, hence the fclose on
    // both ways out.
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so the input format has to be set first; it also
    // resets the quality, which is why that comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    row = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3));
    if (!row) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = pixels + size_t(cinfo.next_scanline) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low 8 bits of the shifted value, so 0x80123456 gives 0x12, 0x34,
            // 0x56 and the alpha is dropped.
            row[3 * x] = JSAMPLE(src[x] >> 16);
            row[3 * x + 1] = JSAMPLE(src[x] >> 8);
            row[3 * x + 2] = JSAMPLE(src[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(row);
    // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
    // write.
    return std::fclose(file) == 0;
}

namespace {
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// There is nothing to flush, yet the function is needed: given null, libpng may use its stdio
// flush, which would treat the string as a FILE.
void PngFlush(png_structp) {}

// Borrows its arrays from EncodePng, whose vectors must stay alive until WritePngRows returns.
struct PngRows {
    png_bytep* rows;
    uint32_t width, height;
    int bitDepth, colorType;
    bool interlaced;
    png_color* colors;
    png_byte* alpha;
    int paletteSize;
    bool anyAlpha;
};

// Only plain data lives in this frame, so the library's jump back is safe.
bool WritePngRows(const PngRows& r, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, r.width, r.height, r.bitDepth, r.colorType,
                 r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (r.colorType == 3) {
        png_set_PLTE(png, info, r.colors, r.paletteSize);
        // Left out when the whole palette is opaque, which is what a missing tRNS chunk means.
        if (r.anyAlpha) png_set_tRNS(png, info, r.alpha, r.paletteSize, nullptr);
    }
    png_set_rows(png, info, r.rows);
    // Writes header, rows and end in one call; having the whole row table at hand also lets it
    // make the Adam7 passes.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool EncodePng(const uint32_t* argb, int width, int height, const PngEncodeOptions& o, std::string& out) {
    if (!argb || width <= 0 || height <= 0) return false;
    // Samples per pixel by PNG colour type: 1 for gray (0) and palette (3), 2 for gray with alpha
    // (4), 3 for RGB (2), and 4 for RGBA, which also takes any other value.
    int channels = o.colorType == 0 || o.colorType == 3 ? 1 : o.colorType == 4 ? 2 : o.colorType == 2 ? 3 : 4;
    int bytes = o.bitDepth == 16 ? 2 : 1;
    // A palette index is stored in one byte, so palette output needs 1 to 256 colours and 8 bits.
    if ((o.colorType == 3 && (o.palette.empty() || o.palette.size() > 256 || bytes != 1)) ||
        (o.bitDepth != 8 && o.bitDepth != 16))
        return false;
    std::vector<uint8_t> image(size_t(width) * height * channels * bytes);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint32_t p = argb[i];
        uint8_t a = uint8_t(p >> 24), r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
        uint8_t samples[4];
        switch (o.colorType) {
        // The gray types take the red byte alone as the gray value, so colour input loses its
        // green and blue.
        case 0: samples[0] = r; break;
        case 4: samples[0] = r, samples[1] = a; break;
        case 2: samples[0] = r, samples[1] = g, samples[2] = b; break;
        case 3: {
            // The whole pixel has to match, alpha included. The first of two equal entries wins,
            // and a colour missing from the palette becomes index 0.
            size_t k = 0;
            while (k < o.palette.size() && o.palette[k] != p) ++k;
            samples[0] = uint8_t(k < o.palette.size() ? k : 0);
            break;
        }
        default: samples[0] = r, samples[1] = g, samples[2] = b, samples[3] = a; break;
        }
        uint8_t* dst = &image[i * size_t(channels * bytes)];
        for (int c = 0; c < channels; ++c) {
            if (bytes == 2) {
                // Repeating the byte multiplies it by 257, which maps 0x80 to 0x8080 and 0xFF to
                // 0xFFFF, so full white stays full white. Equal bytes also make the byte order
                // irrelevant.
                dst[2 * c] = samples[c];
                dst[2 * c + 1] = samples[c];
            } else {
                dst[c] = samples[c];
            }
        }
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = &image[size_t(y) * size_t(width) * channels * bytes];
    std::vector<png_color> colors(o.palette.size());
    std::vector<png_byte> alpha(o.palette.size());
    bool anyAlpha = false;
    for (size_t k = 0; k < o.palette.size(); ++k) {
        colors[k] = {png_byte(o.palette[k] >> 16), png_byte(o.palette[k] >> 8), png_byte(o.palette[k])};
        alpha[k] = png_byte(o.palette[k] >> 24);
        anyAlpha |= alpha[k] != 255;
    }
    PngRows r{rows.data(), uint32_t(width), uint32_t(height), o.bitDepth, o.colorType, o.interlaced,
              colors.data(), alpha.data(), int(colors.size()), anyAlpha};
    std::string result;
    // The vectors stay in this function because a jump inside WritePngRows must not skip their
    // destructors. out is replaced only on success and keeps its old content otherwise.
    if (!WritePngRows(r, &result)) return false;
    out = std::move(result);
    return true;
}

bool EncodeJpeg(const uint32_t* argb, int width, int height, int quality, bool gray, std::string& out) {
    if (!argb || width <= 0 || height <= 0) return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    InitJpegErrors(cinfo, err);
    unsigned char* volatile buffer = nullptr;
    unsigned long size = 0;
    // Created before setjmp in this same frame, so a jump back leaves it intact and its destructor
    // runs on return.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    // Starting from null, the library allocates and grows the block itself. mem and size are final
    // only after jpeg_finish_compress, so the copy into out has to wait for it.
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = argb + size_t(cinfo.next_scanline) * size_t(width);
        for (int x = 0; x < width; ++x) {
            if (gray) {
                row[size_t(x)] = JSAMPLE(src[x] >> 16);
            } else {
                row[3 * size_t(x)] = JSAMPLE(src[x] >> 16);
                row[3 * size_t(x) + 1] = JSAMPLE(src[x] >> 8);
                row[3 * size_t(x) + 2] = JSAMPLE(src[x]);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    buffer = mem;
    out.assign(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&cinfo);
    // Destroying the struct does not free the memory destination's block; that is left to the
    // caller.
    std::free(mem);
    return true;
}

void DownscaleArgb(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth, int dstHeight) {
    // Enlarging on either side is refused and dst left untouched; equal sizes are allowed and give
    // a plain copy.
    if (!src || !dst || dstWidth <= 0 || dstHeight <= 0 || srcWidth < dstWidth || srcHeight < dstHeight) return;
    float fx = float(srcWidth) / float(dstWidth), fy = float(srcHeight) / float(dstHeight);
    // Boxes have whole-number sides, while their starts follow the fractional ratio. From 5
    // columns to 2 the ratio is 2.5: the boxes are 2 wide and start at 0 and 2, so columns 0-1 and
    // 2-3 are averaged and column 4 is not read.
    int bw = int(fx), bh = int(fy);
    for (int i = 0; i < dstHeight; ++i) {
        for (int j = 0; j < dstWidth; ++j) {
            int sy = int(float(i) * fy), sx = int(float(j) * fx);
            uint32_t sum[4] = {};
            int count = 0;
            for (int y = sy; y < sy + bh && y < srcHeight; ++y)
                for (int x = sx; x < sx + bw && x < srcWidth; ++x, ++count) {
                    uint32_t p = src[size_t(y) * size_t(srcWidth) + size_t(x)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            uint32_t v = 0;
            // The division rounds down: 10, 20, 30 and 41 give 25. An empty box leaves the pixel 0
            // instead of dividing by zero.
            if (count)
                for (int c = 0; c < 4; ++c) v |= (sum[c] / uint32_t(count)) << (8 * c);
            dst[size_t(i) * size_t(dstWidth) + size_t(j)] = v;
        }
    }
}

}  // namespace kw::misc::imagelib
