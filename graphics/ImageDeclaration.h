#pragma once
// The records of the texture declarations image ("properties/resources.bindump"
// and the same layout built from "properties/resources.xml"). In memory the
// block holds these records at their file offsets; readers and writers go
// field by field (ResourceDeclarations.cpp). Little-endian, 32-bit offsets
// from the start of the block.

#include "core/FixedString.h"

#include <cstddef>
#include <cstdint>

namespace kw::graphics {

using CPathString = kw::core::CFixedStringT<120>;
static_assert(sizeof(CPathString) == 128, "the path record is 128 bytes");

constexpr uint32_t kTextureDeclMagic = 0x01584554;  // 'T','E','X', version 1
constexpr uint32_t kTextureDeclVersion = 1;
constexpr uint32_t kTextureDeclHeaderSize = 16;
constexpr int kMaxFrames = 32;

// Left, top, right, bottom in texture coordinates 0..1.
struct UVRect {
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};
static_assert(sizeof(UVRect) == 16);

// Flags of a surface record and of the surface made from it.
constexpr uint8_t kSurfaceEvictable = 2;     // may be unloaded to keep within the budget
constexpr uint8_t kSurfaceUnloaded = 4;      // holds no texture until first use
constexpr uint8_t kSurfaceRenderTarget = 8;
constexpr uint8_t kSurfaceNearest = 0x10;    // nearest filtering ("!nearest" in the path)
constexpr uint8_t kSurfaceFromFile = 0x20;   // sized from its file
// A group record's flags.
constexpr uint32_t kGroupLoadOnDemand = 1;

struct SurfaceRecord {
    CPathString path;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t format = 0;
    uint16_t flags = 0;
};
static_assert(sizeof(SurfaceRecord) == 136);

struct GroupRecord {
    kw::core::CFixedString id;
    uint32_t flags = 0;          // kGroupLoadOnDemand
    uint32_t parentOffset = 0;   // 0 at the top
};
static_assert(sizeof(GroupRecord) == 104);

struct ImageIndexEntry {
    kw::core::CFixedString name;
    uint32_t declOffset = 0;
    uint32_t groupOffset = 0;
};
static_assert(sizeof(ImageIndexEntry) == 104);

enum AnimType : uint32_t {
    AnimNone = 0, AnimOnce = 1, AnimLoop = 2, AnimPingPong = 3, AnimBackwardLoop = 4, AnimBackwardPingPong = 5,
};

// 220-byte head followed by partCount UV rectangles.
struct ImageDeclaration {
    static constexpr uint32_t kFlagLoadOnDemand = 1;
    static constexpr uint32_t kFlagShared = 2;  // lives in the declarations image

    kw::core::CFixedString name;
    uint32_t animType = 0;
    uint32_t flags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t delays[kMaxFrames] = {};
    uint8_t frameMap[kMaxFrames] = {};
    uint32_t groupOffset = 0;
    uint32_t surfaceOffset = 0;
    uint8_t columns = 0;
    uint8_t rows = 0;
    uint8_t frameCount = 0;
    uint8_t frameMapLength = 0;
    uint16_t totalDuration = 0;
    uint16_t partCount = 0;

    UVRect* GetParts() { return reinterpret_cast<UVRect*>(reinterpret_cast<uint8_t*>(this) + kHeadSize); }
    const UVRect* GetParts() const {
        return reinterpret_cast<const UVRect*>(reinterpret_cast<const uint8_t*>(this) + kHeadSize);
    }
    bool IsShared() const { return (flags & kFlagShared) != 0; }
    static size_t ByteSize(uint32_t parts) { return kHeadSize + size_t(parts) * sizeof(UVRect); }

    static constexpr size_t kHeadSize = 220;
};
static_assert(sizeof(ImageDeclaration) == ImageDeclaration::kHeadSize);

// malloc of the head and parts, zero-filled, with an empty name; free with
// FreeImageDeclaration.
ImageDeclaration* AllocImageDeclaration(uint32_t parts);
// malloc copy of the head and its parts.
ImageDeclaration* CloneImageDeclaration(const ImageDeclaration* decl);
void FreeImageDeclaration(ImageDeclaration* decl);
// The head, field by field; parts are copied separately.
void CopyImageDeclaration(ImageDeclaration* dst, const ImageDeclaration* src);

// The frame shown at t milliseconds; -1 without frames or map.
int GetFrameAtTime(const ImageDeclaration& decl, int32_t t);
// Sum of the delays before map position n (16-bit); 0 past the map.
int16_t GetFrameStartTime(const ImageDeclaration& decl, int n);

}  // namespace kw::graphics
