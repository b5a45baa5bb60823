#pragma once
// Legacy PVR texture containers (".pvr") and their LZO1X-compressed form
// (".pvrlzo": the stream, 4 unread bytes, then the uncompressed size). The
// texel data is uploaded as stored. Main thread only; failures are a false
// result, nothing is logged here.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kw::graphics {

class CTextureSurface;

namespace pvrimagecontainer {

constexpr size_t kHeaderSize = 52;
// Decompressed sizes up to this go to one shared static buffer.
constexpr uint32_t kStaticBufferSize = 262144;
// Larger stored sizes are refused.
constexpr uint32_t kMaxUncompressedSize = 64u << 20;

// The file kind by name: a path containing ".pvr" (which ".pvrlzo" does too)
// is a container, any other a picture for the image decoders.
bool IsContainerPath(const char* path);

// Framework format code of a PVR pixel type; 0 when unsupported.
uint8_t PvrTypeToFormat(uint32_t pixelType);

// Tag "PVR!" at 44 and a supported pixel type; out arguments may be null.
bool ParseHeader(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint8_t* format);

// Decompresses a ".pvrlzo" file image. On success buffer holds size bytes:
// the shared static buffer (owned false, valid until the next call) or a
// malloc block the caller frees (owned true). False for files under 8 bytes,
// a stored size over the cap, a failed stream or a size other than stored.
bool DecompressLzo(const uint8_t* data, size_t& size, uint8_t*& buffer, bool& owned);

// Fills the surface with the top level's texels.
bool UploadData(const uint8_t* data, size_t size, CTextureSurface* surface);

// Size and format of a ".pvr" or ".pvrlzo" file; out arguments may be null.
bool GetInfo(const char* path, uint32_t* width, uint32_t* height, uint8_t* format);
// Reads the file (decompressing ".pvrlzo") and fills the surface.
bool Load(const char* path, CTextureSurface* surface);

// Writers for the tools and tests: a legacy PVR file of one level, and the
// ".pvrlzo" form of any file.
std::string MakePvr(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t bitsPerPixel, const void* texels,
                    uint32_t byteCount);
bool CompressLzo(const std::string& file, std::string& out);

}  // namespace pvrimagecontainer
}  // namespace kw::graphics
