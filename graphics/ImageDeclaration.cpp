/*
 * Manages image declarations as single heap blocks, the head followed by its UV rectangles, and
 * picks animation frames from them. Cloning allocates room for the same number of parts, copies
 * the head field by field and then the rectangles in one go. The two timing functions walk
 * frameMap, whose entries index delays, with the map length capped at kMaxFrames.
 */
#include "graphics/ImageDeclaration.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kw::graphics {

ImageDeclaration* AllocImageDeclaration(uint32_t parts) {
    void* p = std::calloc(1, ImageDeclaration::ByteSize(parts));
    if (!p) return nullptr;
    // The constructor sets only the head; the rectangles behind it keep calloc's zeros.
    auto* decl = new (p) ImageDeclaration();
    decl->partCount = uint16_t(parts);
    return decl;
}

ImageDeclaration* CloneImageDeclaration(const ImageDeclaration* decl) {
    if (!decl) return nullptr;
    ImageDeclaration* copy = AllocImageDeclaration(decl->partCount);
    if (!copy) return nullptr;
    CopyImageDeclaration(copy, decl);
    std::memcpy(copy->GetParts(), decl->GetParts(), sizeof(UVRect) * decl->partCount);
    return copy;
}

void FreeImageDeclaration(ImageDeclaration* decl) {
    if (!decl) return;
    decl->~ImageDeclaration();
    std::free(decl);
}

void CopyImageDeclaration(ImageDeclaration* dst, const ImageDeclaration* src) {
    dst->name.Copy(src->name);
    dst->animType = src->animType;
    dst->flags = src->flags;
    dst->width = src->width;
    dst->height = src->height;
    for (int i = 0; i < kMaxFrames; ++i) {
        dst->delays[i] = src->delays[i];
        dst->frameMap[i] = src->frameMap[i];
    }
    dst->groupOffset = src->groupOffset;
    dst->surfaceOffset = src->surfaceOffset;
    dst->columns = src->columns;
    dst->rows = src->rows;
    dst->frameCount = src->frameCount;
    dst->frameMapLength = src->frameMapLength;
    dst->totalDuration = src->totalDuration;
    dst->partCount = src->partCount;
}

namespace {
// Map entries and counts are validated at load; this guards run-time ones.
int16_t DelayOf(const ImageDeclaration& d, int mapIndex) {
    uint8_t frame = d.frameMap[mapIndex];
    return frame < kMaxFrames ? d.delays[frame] : int16_t(0);
}
}  // namespace

// With frameMap {0, 1, 2}, delays of 100 each and a total of 300, t = 350 gives frame 2 for
// AnimOnce, while another type wraps t to 50 and gives frame 0. Ping-pong types have no case of
// their own, so their order has to be spelled out in the map.
int GetFrameAtTime(const ImageDeclaration& d, int32_t t) {
    int frames = d.frameCount;
    int mapLength = d.frameMapLength > kMaxFrames ? kMaxFrames : d.frameMapLength;
    if (frames == 0) return -1;
    if (frames == 1) return 0;
    if (mapLength == 0) return -1;
    if (mapLength == 1) return d.frameMap[0];
    int32_t total = int16_t(d.totalDuration);
    if (d.animType == AnimOnce && t >= total) return d.frameMap[mapLength - 1];
    if (d.animType != AnimOnce && total > 0 && t >= total) t %= total;
    for (int i = 0; i < mapLength; ++i) {
        t -= DelayOf(d, i);
        // The test is strict, so a frame ends exactly at its delay, and an entry with delay 0 is
        // passed over.
        if (t < 0) return d.frameMap[i];
    }
    return -1;
}

int16_t GetFrameStartTime(const ImageDeclaration& d, int n) {
    int mapLength = d.frameMapLength > kMaxFrames ? kMaxFrames : d.frameMapLength;
    if (n < 0 || n >= mapLength) return 0;
    int32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += DelayOf(d, i);
    return int16_t(sum);
}

}  // namespace kw::graphics
