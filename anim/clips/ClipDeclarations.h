#pragma once
// Clip declaration records. The clips image ("properties/clips.bindump", or
// the same bytes built from the clip XML) is read once, checked and decoded
// into these records; instances and layers point into them and never copy.
// Write* produce the byte image, Read* check and decode it.

#include "core/FixedString.h"
#include "core/Geometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kw::core {
class CByteReader;
class CByteWriter;
}  // namespace kw::core

namespace kw::misc::anim {

using kw::core::CColor;
using kw::core::CFixedString;
using kw::core::CQuad;
using kw::core::CRectF;
using kw::core::CVector2;
using CClipTextString = kw::core::CFixedStringT<56>;
static_assert(sizeof(CClipTextString) == 64, "the clip text record is 64 bytes");

constexpr uint32_t kClipsMagic = 0x02504C43;  // 'C','L','P', version 2
constexpr uint32_t kClipsVersion = 2;
constexpr uint32_t kClipIndexEntrySize = 100;
constexpr uint32_t kClipHeaderSize = 120;
constexpr uint32_t kClipElementHeaderSize = 276;
constexpr uint32_t kClipKeypointSize = 72;
constexpr uint32_t kClipSoundPointSize = 100;
constexpr uint32_t kClipKeypointIdSize = 100;
constexpr uint32_t kClipPathPointSize = 24;
constexpr uint32_t kClipBuildBufferSize = 262144;

enum ClipElementKind : uint32_t { KindPath = 1, KindImage = 2, KindParticle = 3, KindClip = 4, KindText = 5 };

struct ClipKeypoint {
    int32_t time = 0;
    CVector2 position;
    float k = 0.0f;
    CQuad quad;
    float angle = 0.0f;
    CColor color = CColor::FromRgba(0, 0, 0, 0);
    int32_t flip = 0;
    int32_t controlFlags = 0;
    uint8_t interpolate = 0;
};

struct ClipSoundPoint {
    int32_t k = 0;
    CFixedString name;
};
using ClipKeypointId = ClipSoundPoint;

struct ClipPathPoint {
    CVector2 p1, p2, a;
};

struct ClipElement;

// The payload of an element seen through its kind: path points, the name the
// kind carries, the particle and text settings. A view; the element owns it.
class ClipPayload {
public:
    explicit ClipPayload(const ClipElement& element) : m_Element(&element) {}

    uint32_t GetKind() const;
    // -1 for an unknown kind.
    int GetSize() const;
    // Path.
    bool IsClosed() const;
    int GetPointCount() const;
    std::span<const ClipPathPoint> GetPoints() const;
    // Image "i_id", particle "p_id", clip "clip_id", text "ft".
    const CFixedString& GetName() const;
    // Particle.
    int32_t GetAdvanceTime() const;
    bool IsFixedEmission() const;
    bool IsScaleWithLayer() const;
    // Text.
    int32_t GetTextFlags() const;
    CRectF GetTextBounds() const;
    const CFixedString& GetBackground() const;
    CColor GetBackgroundColor() const;
    CRectF GetInsets() const;  // left, top, right, bottom in X, Y, Width, Height
    const CClipTextString& GetText() const;

    const ClipElement& GetElement() const { return *m_Element; }

private:
    const ClipElement* m_Element;
};

// The first point of a path payload; null when it is no path or has none.
const ClipPathPoint* SkipHeader(const ClipPayload& payload);

struct ClipElement {
    uint32_t kind = 0;
    CFixedString name;
    CVector2 position;
    CQuad quad;
    float angle = 0.0f;
    CColor color;
    int32_t flip = 0;
    int32_t userFlags = 0;
    int32_t playMode = 0;
    int32_t direction = 0;
    CFixedString path;
    uint8_t snap = 0;
    uint8_t additive = 0;
    uint8_t visible = 0;

    // Payloads (only the kind's fields are written).
    uint8_t closed = 0;                   // path
    std::vector<ClipPathPoint> points;    // path
    CFixedString resource;                // image "i_id", particle "p_id", clip "clip_id", text "ft"
    int32_t advanceTime = 0;              // particle
    uint8_t fixedEmission = 0;            // particle
    uint8_t scaleWithLayer = 0;           // particle
    int32_t textFlags = 0;                // text
    float textBounds[4] = {};             // text
    CFixedString background;              // text
    CColor backgroundColor;               // text
    float insets[4] = {};                 // text
    CClipTextString text;                 // text

    std::vector<ClipKeypoint> keypoints;
    std::vector<ClipSoundPoint> soundPoints;
    std::vector<ClipKeypointId> keypointIds;

    // -1 for an unknown kind.
    int GetPayloadSize() const;
    // Size of the element record in the image.
    uint32_t GetSize() const;
    ClipPayload GetPayload() const { return ClipPayload(*this); }
    const ClipKeypoint* GetKeypoints() const { return keypoints.empty() ? nullptr : keypoints.data(); }
    int GetKeypointCount() const { return static_cast<int>(keypoints.size()); }
    std::span<const ClipSoundPoint> GetSoundPoints() const { return soundPoints; }
    int GetSoundPointCount() const { return static_cast<int>(soundPoints.size()); }
    std::span<const ClipKeypointId> GetKeypointIds() const { return keypointIds; }
    int GetKeypointIdCount() const { return static_cast<int>(keypointIds.size()); }
};

struct ClipHeader {
    CFixedString name;
    uint32_t flags = 0;  // bit 0: absolute transform
    CRectF bounds;
    std::vector<ClipElement> elements;

    // Size of the blob: header, elements and the closing 0.
    uint32_t GetSize() const;
    // The element walk in image order; null past the last element.
    const ClipElement* GetFirstElement() const { return elements.empty() ? nullptr : elements.data(); }
    const ClipElement* GetNextElement(const ClipElement* element) const;
    // Byte offset of an element from the start of its blob (the header is
    // 120 bytes, each element its size); 0 for an element of another clip.
    uint32_t GetElementOffset(const ClipElement* element) const;
};

// Appends the blob of one clip.
void WriteClip(const ClipHeader& clip, kw::core::CByteWriter& out);
// The whole image of clips already sorted by name.
std::string WriteClipsImage(const std::vector<ClipHeader>& clips);

// Checks and decodes a whole image; false (clips cleared) when anything is
// out of place: magic, count, offsets, blob and element sizes, record
// counts, string lengths, index order. version gets the top byte read.
bool ReadClipsImage(const uint8_t* data, size_t size, std::vector<ClipHeader>& clips, int* version = nullptr,
                    std::string* error = nullptr);

}  // namespace kw::misc::anim
