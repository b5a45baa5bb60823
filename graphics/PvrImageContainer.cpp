/*
 * Reads and writes PVR texture containers, plain or LZO-packed. GetInfo and Load open the file
 * through FileImage, which unpacks it when the path calls for that, and then pass the bytes to
 * ParseHeader or UploadData. Both rely on ReadHeader for the size and tag checks. MakePvr and
 * CompressLzo produce the layouts that the reading side expects, so a layout change has to be made
 * on both sides.
 */
#include "graphics/PvrImageContainer.h"

#include "core/ByteReader.h"
#include "core/GamePack.h"
#include "graphics/TextureSurface.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kw::graphics::pvrimagecontainer {

namespace {

struct Header {
    uint32_t height = 0, width = 0, flags = 0, dataSize = 0;
    uint32_t pixelType() const { return flags & 0xFF; }
};

// Height comes before width in the file. The words at offsets 0 and 12 are passed over unchecked;
// the tag at offset 44 decides whether this is a container.
bool ReadHeader(const uint8_t* data, size_t size, Header& h) {
    if (!data || size < kHeaderSize) return false;
    kw::core::CByteReader r(data, size);
    r.Seek(4);
    h.height = r.ReadU32();
    h.width = r.ReadU32();
    r.Skip(4);
    h.flags = r.ReadU32();
    h.dataSize = r.ReadU32();
    r.Seek(44);
    const uint8_t* tag = r.Take(4);
    return r.Ok() && tag && std::memcmp(tag, "PVR!", 4) == 0;
}

// The match is case-sensitive and may be anywhere in the path. A ".pvrlzo" path also satisfies
// IsContainerPath, so this test is what tells the packed form apart.
bool IsLzoPath(const char* path) { return std::strstr(path, ".pvrlzo") != nullptr; }

}  // namespace

bool IsContainerPath(const char* path) { return std::strstr(path, ".pvr") != nullptr; }

namespace {

// The file's bytes, decompressed for ".pvrlzo"; Release hands them back.
struct FileImage {
    const uint8_t* fileData = nullptr;
    // Either malloc memory or the static buffer of DecompressLzo; owned tells which, and free must
    // not see the static one.
    uint8_t* lzoBuffer = nullptr;
    bool owned = false;
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Open(const char* path) {
        uint32_t fileSize = 0;
        fileData = kw::core::CGamePack::Instance().LoadFile(path, &fileSize);
        if (!fileData) return false;
        if (!IsLzoPath(path)) {
            data = fileData;
            size = fileSize;
            return true;
        }
        // Goes in as the packed size and comes back as the unpacked size.
        size = fileSize;
        if (!DecompressLzo(fileData, size, lzoBuffer, owned)) return false;
        data = lzoBuffer;
        return true;
    }
    // Runs after a failed Open too, so the early returns there need no cleanup of their own.
    ~FileImage() {
        if (owned) std::free(lzoBuffer);
        if (fileData) kw::core::CGamePack::Instance().FreeFile(fileData);
    }
};

}  // namespace

// Zero means unsupported and makes ParseHeader fail. The accepted types are the same set as in
// UploadData's switch; keep the two in step.
uint8_t PvrTypeToFormat(uint32_t pixelType) {
    switch (pixelType) {
    case 0: return 3;
    case 1: return 6;
    case 2: case 19: return 5;
    case 5: return 1;
    case 16: return 4;
    case 17: return 7;
    case 18: return 2;
    case 24: return 9;
    case 25: return 8;
    case 32: return 11;
    case 34: return 13;
    case 36: return 15;
    case 54: return 10;
    default: return 0;
    }
}

// The outputs are optional and written on success alone. The texel data is not measured against
// the header here; UploadData does that.
bool ParseHeader(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint8_t* format) {
    Header h;
    if (!ReadHeader(data, size, h)) return false;
    uint8_t f = PvrTypeToFormat(h.pixelType());
    if (f == 0) return false;
    if (width) *width = h.width;
    if (height) *height = h.height;
    if (format) *format = f;
    return true;
}

// The packed file is the LZO stream followed by 8 bytes, the last 4 holding the unpacked size.
// Results up to kStaticBufferSize land in a static buffer that the next such call overwrites;
// larger ones are malloc memory the caller frees when owned is set. On failure buffer is null and
// size is unchanged.
bool DecompressLzo(const uint8_t* data, size_t& size, uint8_t*& buffer, bool& owned) {
    static bool initialised = lzo_init() == LZO_E_OK;
    static uint8_t staticBuffer[kStaticBufferSize];
    buffer = nullptr;
    owned = false;
    if (!initialised || !data || size < 8) return false;
    kw::core::CByteReader r(data, size);
    r.Seek(size - 4);
    uint32_t stored = r.ReadU32();
    // The size comes from the file, so it is bounded before it reaches malloc.
    if (!r.Ok() || stored > kMaxUncompressedSize) return false;
    uint8_t* out = staticBuffer;
    bool ownedOut = false;
    if (stored > kStaticBufferSize) {
        out = static_cast<uint8_t*>(std::malloc(stored));
        if (!out) return false;
        ownedOut = true;
    }
    // Passed in as the capacity of out and returned as the number of bytes written. Anything but
    // an exact match with the stored size is rejected.
    lzo_uint produced = stored;
    int status = lzo1x_decompress_safe(data, lzo_uint(size - 8), out, &produced, nullptr);
    if (status != LZO_E_OK || produced != stored) {
        if (ownedOut) std::free(out);
        return false;
    }
    buffer = out;
    owned = ownedOut;
    size = produced;
    return true;
}

bool UploadData(const uint8_t* data, size_t size, CTextureSurface* surface) {
    Header h;
    if (!surface || !ReadHeader(data, size, h)) return false;
    // Cannot wrap, since ReadHeader has refused anything shorter than the header.
    size_t available = size - kHeaderSize;
    uint32_t type = h.pixelType();
    uint64_t bytes = 0;
    switch (type) {
    case 0: case 1: case 2: case 5: case 16: case 17: case 18: case 19: case 32: case 34: case 36: case 54:
        bytes = h.dataSize;
        break;
    // The byte count is computed from the dimensions instead of being read from the header. Blocks
    // take 8 bytes and cover 8 x 4 texels for type 24 or 4 x 4 for type 25, with at least 2 in
    // both directions: type 24 at 64 x 32 gives 8 * 8 * 8 = 512 bytes, and at 8 x 8 it gives 2 * 2
    // * 8 = 32.
    case 24: case 25: {
        uint64_t blocksX = std::max<uint64_t>(type == 24 ? h.width / 8 : h.width / 4, 2);
        uint64_t blocksY = std::max<uint64_t>(h.height / 4, 2);
        bytes = blocksX * blocksY * 8;
        break;
    }
    default: return false;
    }
    // Checked before the casts below, which would otherwise cut larger values to 16 bits.
    if (bytes > available || h.width > 0xFFFF || h.height > 0xFFFF) return false;
    return surface->Fill(data + kHeaderSize, uint32_t(bytes), uint16_t(h.width), uint16_t(h.height), 1);
}

std::string MakePvr(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t bitsPerPixel, const void* texels,
                    uint32_t byteCount) {
    kw::core::CByteWriter w;
    w.WriteU32(uint32_t(kHeaderSize));
    w.WriteU32(height);
    w.WriteU32(width);
    w.WriteU32(0);
    w.WriteU32(pixelType);
    w.WriteU32(byteCount);
    w.WriteU32(bitsPerPixel);
    // Seven words make 28 bytes, and these 16 bring the tag to offset 44, where ReadHeader looks
    // for it.
    w.WriteZeros(16);
    w.WriteBytes("PVR!", 4);
    w.WriteU32(1);
    if (texels && byteCount) w.WriteBytes(texels, byteCount);
    return std::move(w.Buffer());
}

bool CompressLzo(const std::string& file, std::string& out) {
    static bool initialised = lzo_init() == LZO_E_OK;
    if (!initialised) return false;
    // Incompressible input grows, so the buffer is larger than the source: 1600 bytes reserve 1600
    // + 100 + 67 = 1767.
    std::string packed(file.size() + file.size() / 16 + 64 + 3, '\0');
    std::string work(LZO1X_1_MEM_COMPRESS, '\0');
    lzo_uint packedSize = 0;
    if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                         reinterpret_cast<unsigned char*>(packed.data()), &packedSize, work.data()) != LZO_E_OK)
        return false;
    packed.resize(packedSize);
    kw::core::CByteWriter w;
    w.WriteBytes(packed.data(), packed.size());
    // These two words are the 8 trailing bytes that DecompressLzo leaves out of the stream; it
    // reads the second as the unpacked size.
    w.WriteU32(0);
    w.WriteU32(uint32_t(file.size()));
    out = std::move(w.Buffer());
    return true;
}

// Even a size query loads the whole file and unpacks a packed one.
bool GetInfo(const char* path, uint32_t* width, uint32_t* height, uint8_t* format) {
    if (!path || !*path) return false;
    FileImage file;
    if (!file.Open(path)) return false;
    return ParseHeader(file.data, file.size, width, height, format);
}

bool Load(const char* path, CTextureSurface* surface) {
    if (!path || !*path || !surface) return false;
    FileImage file;
    if (!file.Open(path)) return false;
    // The file image lives until UploadData has returned, so the texels stay valid throughout the
    // fill.
    return UploadData(file.data, file.size, surface);
}

}  // namespace kw::graphics::pvrimagecontainer
