#pragma once
// PNG and JPEG decoding into 32-bit 0xAARRGGBB pixels, the size queries the
// texture declarations need, and two helpers (JPEG writer, box downscale).
// Files are read whole through the file layer. Main thread only; failures
// are a false result, nothing is logged here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kw::misc::imagelib {

// The largest picture the decoders accept (per side and in pixels).
constexpr uint32_t kMaxImageSide = 8192;
constexpr uint32_t kMaxImagePixels = 4096u * 4096u;

// Decoder output: width × height words 0xAARRGGBB, rows top to bottom, no
// padding, from malloc; freed by the destructor.
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;
    uint32_t format = 3;

    DecodedImage() = default;
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    void Free();
};

// Decoders live on the stack; one decode per call.
class CImageDecoder {
public:
    virtual bool ReadInfoFromMemory(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
    // Reads the whole file through the file layer; false when it cannot be read.
    virtual bool ReadInfo(const char* path, int32_t* width, int32_t* height);
    virtual bool DecodeFromMemory(const uint8_t* data, size_t size, DecodedImage* out);
    virtual bool Decode(const char* path, DecodedImage* out);
    // Decodes into the caller's buffer of capacity words (width words a row,
    // top to bottom) and stores the size; false, with the buffer's contents
    // undefined, when the picture does not fit or cannot be decoded.
    bool DecodeIntoFromMemory(const uint8_t* data, size_t size, uint32_t* pixels, size_t capacity, int32_t* width,
                              int32_t* height);

    // Copies min(count, size - position) bytes and advances; 0 without
    // destination, memory, count or remaining bytes.
    size_t Read(void* destination, size_t count);
    // The same without a copy: all remaining bytes at once (count 0 when
    // none), valid while the memory is.
    const uint8_t* ReadRest(size_t* count);

protected:
    void SetMemory(const uint8_t* data, size_t size) {
        m_Data = data;
        m_Size = data ? size : 0;
        m_Position = 0;
    }
    size_t Position() const { return m_Position; }
    // Reads the memory set before: only the size with infoOnly, else the
    // pixels into out, or into the caller's buffer when one is set (then
    // out is null and the size goes to width and height). The base reads no
    // format.
    virtual bool Run(bool infoOnly, int32_t* width, int32_t* height, DecodedImage* out) { return false; }
    // The caller's buffer for this decode; null when the decoder allocates.
    uint32_t* m_Into = nullptr;
    size_t m_IntoCapacity = 0;

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
};

// 8-bit and 16-bit, palette, gray, alpha and interlaced PNGs (16-bit
// channels are reduced to 8).
class CPNGDecoder : public CImageDecoder {
public:
    // The last library error message ("" when none).
    const char* GetError() const { return m_Error; }

private:
    bool Run(bool infoOnly, int32_t* width, int32_t* height, DecodedImage* out) override;
    char m_Error[256] = {};
};

// Baseline and progressive JPEGs with output forced to RGB (three colour
// components; libjpeg-turbo adds the filler byte itself); anything that does
// not convert to RGB (CMYK) is refused. A truncated file decodes to its full
// size (the source supplies an end marker).
class CJPEGDecoder : public CImageDecoder {
private:
    bool Run(bool infoOnly, int32_t* width, int32_t* height, DecodedImage* out) override;
};

// Decoder chosen by the text after the last "." (".png" or ".jpg", any
// case); false for any other or none.
bool ReadImageInfo(const char* path, int32_t* width, int32_t* height);
bool DecodeImageFile(const char* path, DecodedImage* out);

// Baseline RGB JPEG of 0xAARRGGBB pixels, quality clamped to 0..100.
bool WriteJpegFile(const char16_t* path, const uint32_t* pixels, int width, int height, int quality);

// Box filter; both factors (source / destination size) must be at least 1.
void DownscaleArgb(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth, int dstHeight);

// Writers for the tools, tests and benchmarks (the decoders' mirrors).
struct PngEncodeOptions {
    int colorType = 6;  // PNG colour types: 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
    int bitDepth = 8;   // 8 or 16 (palette: 8)
    bool interlaced = false;
    std::vector<uint32_t> palette;  // 0xAARRGGBB; alpha below 255 goes to tRNS
};
// Gray takes the red channel; palette pixels must be palette entries.
bool EncodePng(const uint32_t* argb, int width, int height, const PngEncodeOptions& options, std::string& out);
bool EncodeJpeg(const uint32_t* argb, int width, int height, int quality, bool gray, std::string& out);

}  // namespace kw::misc::imagelib
