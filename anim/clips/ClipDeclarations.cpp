/*
 * Converts clip declarations to and from their byte image and gives checked views of an element's
 * payload. The image is a magic number and a count, an index of names and offsets sorted by name,
 * then one blob per clip holding a header, its elements and a closing zero. The size methods are
 * the common base: the writer derives its size fields and offsets from them, and the reader
 * compares stored sizes with the records it finds. A change to a record's layout therefore has to
 * be made in the size constants, the writer and the reader together.
 */
#include "anim/clips/ClipDeclarations.h"

#include "core/ByteReader.h"

#include <cstdio>

namespace kw::misc::anim {

using kw::core::CByteReader;
using kw::core::CByteWriter;

// Byte counts of what WriteElement emits after the element header. Text, for example, is 96 for
// the font name, 4 for flags, 16 for bounds, 96 for the background name, 8 for its colour, 16 for
// insets and 64 for the text: 300. Only a path varies, with 4 bytes plus 24 per point.
int ClipElement::GetPayloadSize() const {
    switch (kind) {
    case KindPath: return 4 + static_cast<int>(kClipPathPointSize * points.size());
    case KindImage: return 96;
    case KindParticle: return 104;
    case KindClip: return 96;
    case KindText: return 300;
    default: return -1;
    }
}

uint32_t ClipElement::GetSize() const {
    // An unknown kind reports -1, which must not reach the unsigned sum, so it counts as an empty
    // payload. An image element without records takes 276 + 96 = 372 bytes.
    int payload = GetPayloadSize();
    return kClipElementHeaderSize + static_cast<uint32_t>(payload < 0 ? 0 : payload) +
           kClipKeypointSize * static_cast<uint32_t>(keypoints.size()) +
           kClipSoundPointSize * static_cast<uint32_t>(soundPoints.size()) +
           kClipKeypointIdSize * static_cast<uint32_t>(keypointIds.size());
}

uint32_t ClipPayload::GetKind() const { return m_Element->kind; }
int ClipPayload::GetSize() const { return m_Element->GetPayloadSize(); }
bool ClipPayload::IsClosed() const { return m_Element->kind == KindPath && m_Element->closed != 0; }
int ClipPayload::GetPointCount() const { return static_cast<int>(GetPoints().size()); }
std::span<const ClipPathPoint> ClipPayload::GetPoints() const {
    // Accessors check the kind first and give an empty or zero value on a mismatch, so callers may
    // ask without testing the kind themselves.
    if (m_Element->kind != KindPath) return {};
    return m_Element->points;
}
const CFixedString& ClipPayload::GetName() const {
    // Static because a reference is returned and has to stay valid after the call.
    static const CFixedString kNone;
    switch (m_Element->kind) {
    case KindImage:
    case KindParticle:
    case KindClip:
    case KindText: return m_Element->resource;
    default: return kNone;
    }
}
int32_t ClipPayload::GetAdvanceTime() const { return m_Element->kind == KindParticle ? m_Element->advanceTime : 0; }
bool ClipPayload::IsFixedEmission() const { return m_Element->kind == KindParticle && m_Element->fixedEmission; }
bool ClipPayload::IsScaleWithLayer() const { return m_Element->kind == KindParticle && m_Element->scaleWithLayer; }
int32_t ClipPayload::GetTextFlags() const { return m_Element->kind == KindText ? m_Element->textFlags : 0; }
CRectF ClipPayload::GetTextBounds() const {
    if (m_Element->kind != KindText) return {};
    const float* b = m_Element->textBounds;
    return CRectF(b[0], b[1], b[2], b[3]);
}
const CFixedString& ClipPayload::GetBackground() const {
    static const CFixedString kNone;
    return m_Element->kind == KindText ? m_Element->background : kNone;
}
CColor ClipPayload::GetBackgroundColor() const {
    return m_Element->kind == KindText ? m_Element->backgroundColor : CColor();
}
CRectF ClipPayload::GetInsets() const {
    if (m_Element->kind != KindText) return {};
    const float* i = m_Element->insets;
    return CRectF(i[0], i[1], i[2], i[3]);
}
const CClipTextString& ClipPayload::GetText() const {
    static const CClipTextString kNone;
    return m_Element->kind == KindText ? m_Element->text : kNone;
}

const ClipPathPoint* SkipHeader(const ClipPayload& payload) {
    std::span<const ClipPathPoint> points = payload.GetPoints();
    return points.empty() ? nullptr : points.data();
}

const ClipElement* ClipHeader::GetNextElement(const ClipElement* element) const {
    // Accepts only pointers into this clip's own element array; null or an element of another clip
    // ends the walk.
    if (!element || elements.empty() || element < elements.data() || element >= elements.data() + elements.size())
        return nullptr;
    const ClipElement* next = element + 1;
    return next == elements.data() + elements.size() ? nullptr : next;
}

// Adds up the sizes of the elements before the one asked for. If the first is a 372-byte image, it
// lies at 120 and the second at 492. Since the header comes first, no real element can have offset
// 0, which leaves that value free for "not found".
uint32_t ClipHeader::GetElementOffset(const ClipElement* element) const {
    uint32_t offset = kClipHeaderSize;
    for (const ClipElement& e : elements) {
        if (&e == element) return offset;
        offset += e.GetSize();
    }
    return 0;
}

uint32_t ClipHeader::GetSize() const {
    // The extra 4 bytes are the zero that closes the element list.
    uint32_t size = kClipHeaderSize + 4;
    for (const ClipElement& e : elements) size += e.GetSize();
    return size;
}

namespace {

void WriteVector(CByteWriter& w, const CVector2& v) {
    w.WriteF32(v.X);
    w.WriteF32(v.Y);
}
void WriteQuad(CByteWriter& w, const CQuad& q) {
    for (const CVector2& c : q.Corners) WriteVector(w, c);
}
void WriteColor(CByteWriter& w, const CColor& c) {
    w.WriteU16(static_cast<uint16_t>(c.R));
    w.WriteU16(static_cast<uint16_t>(c.G));
    w.WriteU16(static_cast<uint16_t>(c.B));
    w.WriteU16(static_cast<uint16_t>(c.A));
}

CVector2 ReadVector(CByteReader& r) {
    // X is taken into a local first, so the two reads follow the order of the file.
    float x = r.ReadF32();
    return {x, r.ReadF32()};
}
CQuad ReadQuad(CByteReader& r) {
    CQuad q;
    for (CVector2& c : q.Corners) c = ReadVector(r);
    return q;
}
CColor ReadColor(CByteReader& r) {
    auto channel = [&r] {
        // Channels take 16 bits in the file but are limited to 255 on reading, so a stored 300
        // comes back as 255.
        uint16_t v = r.ReadU16();
        return static_cast<int16_t>(v > 255 ? 255 : v);
    };
    // Separate initialisers run from left to right, while function arguments have no fixed order;
    // reading inside the FromRgba call could mix up the channels.
    int16_t red = channel(), green = channel(), blue = channel(), alpha = channel();
    return CColor::FromRgba(red, green, blue, alpha);
}

void WriteElement(const ClipElement& e, CByteWriter& w) {
    // The size comes first and covers the whole record, itself included; ReadElement measures from
    // the same starting point.
    w.WriteU32(e.GetSize());
    w.WriteU32(e.kind);
    w.WriteFixedString(e.name);
    WriteVector(w, e.position);
    WriteQuad(w, e.quad);
    w.WriteF32(e.angle);
    WriteColor(w, e.color);
    w.WriteI32(e.flip);
    w.WriteI32(e.userFlags);
    w.WriteI32(e.playMode);
    w.WriteI32(e.direction);
    w.WriteFixedString(e.path);
    w.WriteU8(e.snap);
    w.WriteU8(e.additive);
    w.WriteU8(e.visible);
    // Each count has one byte, so a list may hold at most 255 records. The three counts stand
    // together in the header, while the records follow the payload in the same order: keypoints,
    // sounds, ids.
    w.WriteU8(static_cast<uint8_t>(e.keypoints.size()));
    w.WriteU8(static_cast<uint8_t>(e.soundPoints.size()));
    w.WriteU8(static_cast<uint8_t>(e.keypointIds.size()));
    // Two padding bytes bring the element header to its 276 bytes.
    w.WriteU16(0);
    switch (e.kind) {
    case KindPath:
        w.WriteU8(e.closed ? 1 : 0);
        w.WriteU8(static_cast<uint8_t>(e.points.size()));
        w.WriteU16(0);
        for (const ClipPathPoint& p : e.points) {
            WriteVector(w, p.p1);
            WriteVector(w, p.p2);
            WriteVector(w, p.a);
        }
        break;
    case KindImage:
    case KindClip: w.WriteFixedString(e.resource); break;
    case KindParticle:
        w.WriteFixedString(e.resource);
        w.WriteI32(e.advanceTime);
        w.WriteU8(e.fixedEmission);
        w.WriteU8(e.scaleWithLayer);
        w.WriteU16(0);
        break;
    case KindText:
        w.WriteFixedString(e.resource);
        w.WriteI32(e.textFlags);
        for (float f : e.textBounds) w.WriteF32(f);
        w.WriteFixedString(e.background);
        WriteColor(w, e.backgroundColor);
        for (float f : e.insets) w.WriteF32(f);
        w.WriteFixedString(e.text);
        break;
    default: break;
    }
    for (const ClipKeypoint& k : e.keypoints) {
        w.WriteI32(k.time);
        WriteVector(w, k.position);
        w.WriteF32(k.k);
        WriteQuad(w, k.quad);
        w.WriteF32(k.angle);
        WriteColor(w, k.color);
        w.WriteI32(k.flip);
        w.WriteI32(k.controlFlags);
        w.WriteU8(k.interpolate);
        // Pads the single interpolate byte to four, which makes the record 72 bytes long; the
        // reader skips the same three.
        w.WriteZeros(3);
    }
    for (const ClipSoundPoint& s : e.soundPoints) {
        w.WriteI32(s.k);
        w.WriteFixedString(s.name);
    }
    for (const ClipKeypointId& s : e.keypointIds) {
        w.WriteI32(s.k);
        w.WriteFixedString(s.name);
    }
}

// Returns false in every case, so a failed check can report and leave in one statement. The caller
// may pass no error string, and a long message is cut to fit the buffer.
bool Fail(std::string* error, const char* what, uint32_t where) {
    if (error) {
        char text[160];
        std::snprintf(text, sizeof text, "%s (at byte %u)", what, where);
        *error = text;
    }
    return false;
}

// One element starting at r's position, inside a blob reader.
bool ReadElement(CByteReader& r, ClipElement& e, std::string* error) {
    const size_t start = r.Position();
    uint32_t size = r.ReadU32();
    e.kind = r.ReadU32();
    // The declared size must hold at least a header and end inside the clip's blob before anything
    // else in the record is used.
    if (!r.Ok() || size < kClipElementHeaderSize || !r.InBounds(start, size))
        return Fail(error, "element size outside its clip", uint32_t(start));
    r.ReadFixedString(e.name);
    e.position = ReadVector(r);
    e.quad = ReadQuad(r);
    e.angle = r.ReadF32();
    e.color = ReadColor(r);
    e.flip = r.ReadI32();
    e.userFlags = r.ReadI32();
    e.playMode = r.ReadI32();
    e.direction = r.ReadI32();
    r.ReadFixedString(e.path);
    e.snap = r.ReadU8();
    e.additive = r.ReadU8();
    e.visible = r.ReadU8();
    // Kept until the payload has been read, since the records these counts describe come after it.
    uint32_t keypoints = r.ReadU8(), sounds = r.ReadU8(), ids = r.ReadU8();
    r.ReadU16();
    if (!r.Ok()) return Fail(error, "bad element header", uint32_t(start));
    uint32_t pointCount = 0;
    switch (e.kind) {
    case KindPath:
        e.closed = r.ReadU8() ? 1 : 0;
        pointCount = r.ReadU8();
        r.ReadU16();
        break;
    case KindImage:
    case KindClip: r.ReadFixedString(e.resource); break;
    case KindParticle:
        r.ReadFixedString(e.resource);
        e.advanceTime = r.ReadI32();
        e.fixedEmission = r.ReadU8();
        e.scaleWithLayer = r.ReadU8();
        r.ReadU16();
        break;
    case KindText:
        r.ReadFixedString(e.resource);
        e.textFlags = r.ReadI32();
        for (float& f : e.textBounds) f = r.ReadF32();
        r.ReadFixedString(e.background);
        e.backgroundColor = ReadColor(r);
        for (float& f : e.insets) f = r.ReadF32();
        r.ReadFixedString(e.text);
        break;
    default: return Fail(error, "unknown element kind", uint32_t(start));
    }
    if (!r.Ok()) return Fail(error, "bad element payload", uint32_t(start));
    // The path's point count is added by hand because e.points is still empty and GetPayloadSize
    // would return 4. A path with 3 points and 2 keypoints must be 276 + 4 + 72 + 144 = 496 bytes.
    // The sum is 64 bits wide, and the lists are resized only once it matches.
    uint64_t expected = uint64_t(kClipElementHeaderSize) + (e.kind == KindPath ? 4 + 24ull * pointCount : 0) +
                        uint64_t(e.kind == KindPath ? 0 : e.GetPayloadSize()) + 72ull * keypoints +
                        100ull * sounds + 100ull * ids;
    if (expected != size) return Fail(error, "element size does not match its records", uint32_t(start));
    e.points.resize(pointCount);
    for (ClipPathPoint& p : e.points) {
        p.p1 = ReadVector(r);
        p.p2 = ReadVector(r);
        p.a = ReadVector(r);
    }
    e.keypoints.resize(keypoints);
    for (ClipKeypoint& k : e.keypoints) {
        k.time = r.ReadI32();
        k.position = ReadVector(r);
        k.k = r.ReadF32();
        k.quad = ReadQuad(r);
        k.angle = r.ReadF32();
        k.color = ReadColor(r);
        k.flip = r.ReadI32();
        k.controlFlags = r.ReadI32();
        k.interpolate = r.ReadU8();
        r.Skip(3);
    }
    e.soundPoints.resize(sounds);
    for (ClipSoundPoint& s : e.soundPoints) {
        s.k = r.ReadI32();
        r.ReadFixedString(s.name);
    }
    e.keypointIds.resize(ids);
    for (ClipKeypointId& s : e.keypointIds) {
        s.k = r.ReadI32();
        r.ReadFixedString(s.name);
    }
    // Last check that the reads used exactly the declared size, because the next element is
    // expected right where this one stops.
    if (!r.Ok() || r.Position() != start + size) return Fail(error, "bad element records", uint32_t(start));
    return true;
}

}  // namespace

void WriteClip(const ClipHeader& clip, CByteWriter& w) {
    w.WriteU32(clip.GetSize());
    w.WriteFixedString(clip.name);
    w.WriteU32(clip.flags);
    w.WriteF32(clip.bounds.X);
    w.WriteF32(clip.bounds.Y);
    w.WriteF32(clip.bounds.Width);
    w.WriteF32(clip.bounds.Height);
    for (const ClipElement& e : clip.elements) WriteElement(e, w);
    // Closes the element list. Zero can't be mistaken for an element, whose size is at least 276.
    w.WriteU32(0);
}

std::string WriteClipsImage(const std::vector<ClipHeader>& clips) {
    CByteWriter w;
    w.WriteU32(kClipsMagic);
    w.WriteU32(static_cast<uint32_t>(clips.size()));
    // Blobs start right after the index and follow one another without gaps. With two clips the
    // first lies at 8 + 2 * 100 = 208; if it has no elements it takes 124 bytes and the second
    // starts at 332. The loop below must write the blobs in this same order.
    uint32_t offset = 8 + kClipIndexEntrySize * static_cast<uint32_t>(clips.size());
    for (const ClipHeader& c : clips) {
        w.WriteFixedString(c.name);
        w.WriteU32(offset);
        offset += c.GetSize();
    }
    for (const ClipHeader& c : clips) WriteClip(c, w);
    return std::move(w.Buffer());
}

bool ReadClipsImage(const uint8_t* data, size_t size, std::vector<ClipHeader>& clips, int* version,
                    std::string* error) {
    clips.clear();
    CByteReader r(data, size);
    uint32_t magic = r.ReadU32();
    // Set before the magic is checked, so a caller can learn the version of an image that is then
    // refused; 0x02504C43 gives 2.
    if (version) *version = static_cast<int>(magic >> 24);
    if (!r.Ok() || magic != kClipsMagic) return Fail(error, "wrong magic or version", 0);
    uint32_t count = r.ReadU32();
    // The count is checked against the bytes present, in 64 bits so that the product can't wrap,
    // before it decides the size of an allocation.
    if (!r.Ok() || !r.InBounds(8, uint64_t(count) * kClipIndexEntrySize))
        return Fail(error, "clip count larger than the file", 4);
    // Decoding goes into a local list that is moved to the caller only at the end, so a failure
    // never leaves a partly read set.
    std::vector<ClipHeader> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entryAt = 8 + i * kClipIndexEntrySize;
        CFixedString name;
        r.Seek(entryAt);
        r.ReadFixedString(name);
        uint32_t offset = r.ReadU32();
        if (!r.Ok()) return clips.clear(), Fail(error, "bad index entry", entryAt);
        // Names must rise strictly, which refuses duplicates as well as a wrong order.
        if (i > 0 && out[i - 1].name.Compare(name) >= 0)
            return clips.clear(), Fail(error, "index not sorted by name", entryAt);
        // The blob's own size field is read through a 4-byte window first. Only when it can hold a
        // header and the closing zero, stays within the build buffer limit and fits in the file is
        // the full window opened.
        CByteReader at = r.Sub(offset, 4);
        uint32_t blobSize = at.ReadU32();
        if (!r.Ok() || !at.Ok() || blobSize < kClipHeaderSize + 4 || blobSize > kClipBuildBufferSize ||
            !r.InBounds(offset, blobSize))
            return clips.clear(), Fail(error, "clip blob outside the file", entryAt);
        CByteReader b = r.Sub(offset, blobSize);
        ClipHeader& c = out[i];
        // Skips the size already read above.
        b.ReadU32();
        b.ReadFixedString(c.name);
        c.flags = b.ReadU32();
        c.bounds.X = b.ReadF32();
        c.bounds.Y = b.ReadF32();
        c.bounds.Width = b.ReadF32();
        c.bounds.Height = b.ReadF32();
        // The name is stored both in the index and in the blob, and the two have to agree.
        if (!b.Ok() || !c.name.EqualsNoCache(name)) return clips.clear(), Fail(error, "bad clip header", offset);
        for (;;) {
            if (b.Remaining() < 4) return clips.clear(), Fail(error, "element list not closed", offset);
            // Looks at the next four bytes without moving b: zero closes the list, and anything
            // else is the size field that ReadElement must still read itself.
            CByteReader peek = b.Sub(b.Position(), 4);
            if (peek.ReadU32() == 0) {
                b.Skip(4);
                break;
            }
            c.elements.emplace_back();
            if (!ReadElement(b, c.elements.back(), error)) return clips.clear(), false;
        }
        // Bytes left after the closing zero mean that the stored size and the content disagree.
        if (!b.Ok() || b.Remaining() != 0) return clips.clear(), Fail(error, "clip size does not match", offset);
    }
    clips = std::move(out);
    return true;
}

}  // namespace kw::misc::anim
