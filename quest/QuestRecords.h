#pragma once
// Layout of the quest data image: the magic, then level records back to
// back, each a head followed by its scene records, each a head followed by
// its object records (head, hint block, the part of its record type). All
// integers little-endian; names are 96-byte fixed-string records. Records
// are read field by field through the core's reader at these offsets.

#include "quest/QuestImage.h"

#include <cstdint>

namespace qe {

inline constexpr uint32_t kQuestMagic = 0x02545351;  // "QST", version 2 in the top byte
inline constexpr int kQuestVersion = 2;
inline constexpr uint32_t kNameSize = 96;

// Record types of the image's object records.
namespace record {
inline constexpr uint16_t kGroup = 1;
inline constexpr uint16_t kArea = 2;
inline constexpr uint16_t kImage = 3;
inline constexpr uint16_t kClip = 4;
inline constexpr uint16_t kVideo = 5;
}  // namespace record

// Kind codes reported by run-time objects (GetType).
namespace kind {
inline constexpr int kArea = 0;
inline constexpr int kGroup = 1;
inline constexpr int kImage = 2;
inline constexpr int kClip = 3;
inline constexpr int kVideo = 4;
}  // namespace kind

namespace level {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kSceneCount = 96;
inline constexpr uint32_t kByteSize = 100;
inline constexpr uint32_t kHeadSize = 104;
}  // namespace level

namespace scene {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kGuid = 96;
inline constexpr uint32_t kFlags = 104;
inline constexpr uint32_t kSize = 108;
inline constexpr uint32_t kWorkArea = 116;
inline constexpr uint32_t kObjectCount = 132;
inline constexpr uint32_t kByteSize = 136;
inline constexpr uint32_t kHeadSize = 144;
}  // namespace scene

namespace object {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kCtype = 96;
inline constexpr uint32_t kFlags = 192;
inline constexpr uint32_t kGuid = 200;
inline constexpr uint32_t kHintLength = 208;
inline constexpr uint32_t kRecordType = 210;
inline constexpr uint32_t kHeadSize = 216;
}  // namespace object

// The fields image and clip parts begin with, and their common size.
namespace picturepart {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kColor = 96;
inline constexpr uint32_t kOffset = 104;
inline constexpr uint32_t kSize = 112;
inline constexpr uint32_t kAngle = 120;
inline constexpr uint32_t kPartSize = 128;
}  // namespace picturepart

namespace imagepart {
using namespace picturepart;
inline constexpr uint32_t kFlipH = 124;
inline constexpr uint32_t kFlipV = 125;
}  // namespace imagepart

namespace clippart {
using namespace picturepart;
inline constexpr uint32_t kUseAlpha = 124;
inline constexpr uint32_t kPlaying = 125;
inline constexpr uint32_t kFlipH = 126;
inline constexpr uint32_t kFlipV = 127;
}  // namespace clippart
static_assert(imagepart::kFlipV < picturepart::kPartSize && clippart::kFlipV < picturepart::kPartSize);

namespace videopart {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kAlphaName = 96;
inline constexpr uint32_t kColor = 192;
inline constexpr uint32_t kOffset = 200;
inline constexpr uint32_t kSize = 208;
inline constexpr uint32_t kPlaying = 216;
inline constexpr uint32_t kLooping = 217;
inline constexpr uint32_t kAngle = 220;
inline constexpr uint32_t kFlipH = 224;
inline constexpr uint32_t kFlipV = 225;
inline constexpr uint32_t kPartSize = 228;
}  // namespace videopart

namespace areapart {
inline constexpr uint32_t kOffset = 0;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kAngle = 16;
inline constexpr uint32_t kPointCount = 20;
inline constexpr uint32_t kHeadSize = 24;
inline constexpr uint32_t kPointSize = 8;
}  // namespace areapart

namespace grouppart {
inline constexpr uint32_t kByteSize = 0;
inline constexpr uint32_t kChildCount = 4;
inline constexpr uint32_t kHeadSize = 8;
}  // namespace grouppart

// The part of an object record: after its head and its hint block.
inline CRecordRef ObjectPart(const CRecordRef& record) {
    return record.At(object::kHeadSize + record.U16(object::kHintLength));
}

// Hint block for a text of n bytes: 0 for none, else n rounded down to a
// multiple of 4, plus 4 (so a terminating zero always follows).
constexpr uint32_t HintBlockSize(uint32_t n) { return n == 0 ? 0 : (n & ~3u) + 4; }

}  // namespace qe
