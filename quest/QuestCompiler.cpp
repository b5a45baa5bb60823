/*
 * Turns a quest settings tree into one flat byte image, and checks such images before they are
 * read. The compiler walks levels, scenes and objects in document order; it writes each
 * container's head with its count and size still zero and patches them once the children are
 * written. The validator follows the same nesting by those sizes and counts, so both halves must
 * agree with the offsets in the records header. The compiler carries on past a problem and fails
 * at the end, while the validator stops at the first one.
 */
#include "quest/QuestCompiler.h"

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "quest/Guid.h"
#include "quest/QuestRecords.h"
#include "quest/SaveStream.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qe {

using kw::core::CByteReader;
using kw::core::CByteWriter;
using kw::core::CColor;
using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::core::ShowMessageBoxF;

// Zeroes all count slots of out first, so a short or broken text leaves the rest at 0. With count
// 3, "1.5, x 3" stores 1.5, 0, 0 and returns 1, because reading stops at the first thing that is
// not a number.
int ParseFloats(std::string_view text, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = 0.0f;
    const char* p = text.data();
    const char* end = p + text.size();
    int n = 0;
    while (n < count) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',')) ++p;
        // std::from_chars takes no leading plus sign; without this step "+2" would end the loop.
        if (p < end && *p == '+') ++p;
        float v = 0.0f;
        auto [next, ec] = std::from_chars(p, end, v);
        // A number outside the range of float ends the loop too, leaving its slot and the later
        // ones at 0.
        if (ec != std::errc() || next == p) break;
        // from_chars also reads "inf" and "nan". They count as numbers read but are stored as 0,
        // so no such value gets into the image.
        out[n++] = std::isfinite(v) ? v : 0.0f;
        p = next;
    }
    return n;
}

namespace {

// Good for one document per instance: m_W is not emptied after Document, so a second call would
// write behind the first image and append both.
class CCompiler {
public:
    explicit CCompiler(std::string& out) : m_Out(out) {}

    void Document(const CSettingsGroup& document) {
        m_W.WriteU32(kQuestMagic);
        const CSettingsGroup* root = document.GetFirstChild();
        const CSettingsGroup* structure = root ? root->FindChild(CFixedString("Structure")) : nullptr;
        // Without a root or a Structure element the image is just the 4 magic bytes, which the
        // validator accepts as an image of no levels.
        if (structure)
            for (const auto& level : structure->GetChildren()) Level(*root, *level);
        // Sizes are read back as signed 32-bit numbers, so a larger image could not be described
        // by its own records. Cutting it to the magic leaves a well-formed image without levels.
        if (m_W.Size() > size_t(std::numeric_limits<int32_t>::max())) {
            Report("the quest image of %zu bytes is too large", m_W.Size());
            m_W.Buffer().resize(4);
        }
        m_Out.append(m_W.Buffer());
    }
    bool Ok() const { return m_Ok; }

private:
    // Only marks the compile as failed and shows the message; the caller must still choose what to
    // write instead. Nothing sets m_Ok back to true. The arguments go to a printf-style format, so
    // strings are passed as c_str().
    template <class... A>
    void Report(const char* format, A... args) {
        m_Ok = false;
        ShowMessageBoxF("Error", format, args...);
    }

    // The record is written even after a report, so the fields behind it keep their offsets.
    void Name(const CSettingsGroup& e, const char* attribute) {
        const std::string& text = e.GetAttribute(CFixedString(attribute));
        if (text.size() > 87) Report("quest.xml: '%s' of <%s> is longer than 87 characters", attribute, e.GetName().c_str());
        m_W.WriteFixedString(CFixedString(std::string_view(text)));
    }
    void NameText(std::string_view text) { m_W.WriteFixedString(CFixedString(text)); }

    // An integer attribute; a malformed number is reported and read as 0.
    int32_t Int(const CSettingsGroup& e, const char* attribute) {
        const std::string& text = e.GetAttribute(CFixedString(attribute));
        try {
            return kw::core::TextToInt(text);
        } catch (const kw::core::SettingsConversionError&) {
            Report("quest.xml: '%s' of <%s id=\"%s\"> is not a number: '%s'", attribute, e.GetName().c_str(),
                   e.GetAttribute(CFixedString("id")).c_str(), text.c_str());
            return 0;
        }
    }
    // Takes the first number of the attribute. Missing or malformed text gives 0 through
    // ParseFloats, without a report.
    float Float(const CSettingsGroup& e, const char* attribute) {
        float v = 0.0f;
        ParseFloats(e.GetAttribute(CFixedString(attribute)), &v, 1);
        return v;
    }
    // Always writes 8 bytes, whatever the text holds: "3" gives 3 and 0.
    void Point(const CSettingsGroup& e, const char* attribute) {
        float xy[2];
        ParseFloats(e.GetAttribute(CFixedString(attribute)), xy, 2);
        m_W.WriteF32(xy[0]);
        m_W.WriteF32(xy[1]);
    }
    void Color(const CSettingsGroup& e) {
        CColor c = e.GetColor(CFixedString("color"));
        // The cast keeps the bit pattern of a negative channel, and CRecordRef::Color reads it
        // back as signed. The order R, G, B, A must match that reader.
        for (int16_t ch : {c.R, c.G, c.B, c.A}) m_W.WriteU16(uint16_t(ch));
    }
    void Byte(bool b) { m_W.WriteU8(b ? 1 : 0); }

    void Level(const CSettingsGroup& root, const CSettingsGroup& level) {
        size_t start = m_W.Size();
        Name(level, "id");
        // Placeholders for the scene count and byte size, unknown until the scenes are written.
        // They are patched below relative to start, since the level may begin anywhere in the
        // image.
        m_W.WriteI32(0);
        m_W.WriteI32(0);
        int32_t scenes = 0;
        for (const auto& child : level.GetChildren()) {
            if (child->GetName().View() == "scene") {
                Scene(root, *child);
                ++scenes;
            } else if (child->GetName().View() == "group") {
                // A group only bundles scenes in the document and leaves no record of its own. Its
                // direct children are all compiled as scenes, whatever their element name, and
                // counted with the level's own.
                for (const auto& s : child->GetChildren()) {
                    Scene(root, *s);
                    ++scenes;
                }
            }
        }
        m_W.PatchU32(start + level::kSceneCount, uint32_t(scenes));
        // The size covers the head too, so adding it to the level's start gives the start of the
        // next level. A level without scenes has size 104.
        m_W.PatchU32(start + level::kByteSize, uint32_t(m_W.Size() - start));
    }

    // Writes the fields in the order of the offsets in namespace scene; a field added or moved
    // here must be changed there as well. root is needed because the objects are kept under it,
    // apart from the scene element.
    void Scene(const CSettingsGroup& root, const CSettingsGroup& scene) {
        size_t start = m_W.Size();
        Name(scene, "id");
        const std::string& guidText = scene.GetAttribute(CFixedString("guid"));
        m_W.WriteU64(ParseGuid(guidText));
        m_W.WriteI32(Int(scene, "flags"));
        kw::core::CPoint size = scene.GetPoint(CFixedString("size"));
        m_W.WriteI32(size.X);
        m_W.WriteI32(size.Y);
        kw::core::CRect work = scene.GetRect(CFixedString("work_area"));
        m_W.WriteI32(work.X);
        m_W.WriteI32(work.Y);
        m_W.WriteI32(work.Width);
        m_W.WriteI32(work.Height);
        m_W.WriteI32(0);  // object count
        m_W.WriteI32(0);  // byte size
        // Fills the head from 140 up to its 144 bytes, where the first object starts.
        m_W.WriteU32(0);
        // The objects: the "objects" of the scene_content with the same guid
        // text; without either the scene has none.
        const CSettingsGroup* content = root.FindChildByAttribute(CFixedString("scene_content"), CFixedString("guid"), guidText);
        const CSettingsGroup* objects = content ? content->FindChild(CFixedString("objects")) : nullptr;
        int32_t count = 0;
        if (objects)
            for (const auto& o : objects->GetChildren())
                if (Object(*o)) ++count;
        m_W.PatchU32(start + scene::kObjectCount, uint32_t(count));
        m_W.PatchU32(start + scene::kByteSize, uint32_t(m_W.Size() - start));
    }

    // 0 is not a record type, so it can stand for an unknown element.
    static uint16_t RecordType(std::string_view name) {
        if (name == "group") return record::kGroup;
        if (name == "area") return record::kArea;
        if (name == "image") return record::kImage;
        if (name == "clip") return record::kClip;
        if (name == "video") return record::kVideo;
        return 0;
    }

    // One object record; false (nothing written) for an unknown element.
    bool Object(const CSettingsGroup& e) {
        uint16_t type = RecordType(e.GetName().View());
        // Tested before the first write: a rejected element leaves no bytes, and the callers count
        // only on true, so counts and records stay in step.
        if (type == 0) {
            Report("quest.xml: unknown object element <%s id=\"%s\"> left out", e.GetName().c_str(),
                   e.GetAttribute(CFixedString("id")).c_str());
            return false;
        }
        Name(e, "id");
        Name(e, "ctype");
        m_W.WriteI32(Int(e, "object_flags"));
        // Padding that moves the guid from offset 196 to 200.
        m_W.WriteU32(0);
        m_W.WriteU64(ParseGuid(e.GetAttribute(CFixedString("guid"))));
        std::string hint = kw::core::Utf8ToAnsi(e.GetAttribute(CFixedString("hint")));
        // The clamp stops a huge size from wrapping to a small one in the cast to 32 bits.
        uint32_t block = HintBlockSize(uint32_t(std::min<size_t>(hint.size(), 0xFFFFFFFFu)));
        // Both tests are needed. A hint of 65532 bytes passes the first, but its block would be
        // 65536; 65531 bytes, with a block of 65532, is the longest that fits. At the clamped
        // maximum the block size itself wraps to 0, and only the first test catches that.
        if (hint.size() > 0xFFFF || block > 0xFFFF) {
            Report("quest.xml: the hint of <%s id=\"%s\"> (%zu bytes) does not fit its 16-bit length; left out",
                   e.GetName().c_str(), e.GetAttribute(CFixedString("id")).c_str(), hint.size());
            hint.clear();
            block = 0;
        }
        // The padded block size is stored, not the text length, because ObjectPart adds it to the
        // head size to find the part.
        m_W.WriteU16(uint16_t(block));
        m_W.WriteU16(type);
        m_W.WriteU32(0);
        if (block) {
            m_W.WriteBytes(hint.data(), hint.size());
            // Adds 1 to 4 zero bytes, so the text is always terminated: 5 bytes fill a block of 8
            // with 3 zeros, 4 bytes one of 8 with 4.
            m_W.WriteZeros(block - hint.size());
        }
        switch (type) {
        case record::kImage:
            Name(e, "image_id");
            Color(e);
            Point(e, "offset");
            Point(e, "size");
            m_W.WriteF32(Float(e, "angle"));
            Byte(e.GetBool(CFixedString("flip_h")));
            Byte(e.GetBool(CFixedString("flip_v")));
            // Pads the image part from 126 to 128 bytes, the size it shares with the clip part,
            // which fills its last bytes with flags.
            m_W.WriteU16(0);
            break;
        case record::kClip: {
            Name(e, "clip_id");
            Color(e);
            Point(e, "offset");
            Point(e, "size");
            m_W.WriteF32(Float(e, "angle"));
            Byte(e.GetBool(CFixedString("use_alpha")));
            // Bit 0 becomes the playing flag. A clip without the attribute starts with it set,
            // whereas a video defaults to 0.
            int32_t anim = e.HasAttribute(CFixedString("animation_flags")) ? Int(e, "animation_flags") : 1;
            Byte(anim & 1);
            Byte(e.GetBool(CFixedString("flip_h")));
            Byte(e.GetBool(CFixedString("flip_v")));
            break;
        }
        case record::kVideo: {
            Name(e, "video_id");
            Name(e, "alpha_video_id");
            Color(e);
            Point(e, "offset");
            Point(e, "size");
            int32_t anim = e.HasAttribute(CFixedString("animation_flags")) ? Int(e, "animation_flags") : 0;
            Byte(anim & 1);
            Byte(anim & 2);
            // Moves the angle from offset 218 to 220, where videopart::kAngle expects it.
            m_W.WriteU16(0);
            m_W.WriteF32(Float(e, "angle"));
            Byte(e.GetBool(CFixedString("flip_h")));
            Byte(e.GetBool(CFixedString("flip_v")));
            m_W.WriteU16(0);
            break;
        }
        case record::kArea: {
            Point(e, "offset");
            Point(e, "size");
            m_W.WriteF32(Float(e, "angle"));
            int32_t points = 0;
            // The count stands before the points, so the children are walked twice. Both loops
            // must use the same test, or the count would not match the points written.
            for (const auto& c : e.GetChildren())
                if (c->GetName().View() == "point") ++points;
            m_W.WriteI32(points);
            for (const auto& c : e.GetChildren())
                if (c->GetName().View() == "point") Point(*c, "offset");
            break;
        }
        case record::kGroup: {
            // The group's size runs from here, so it covers its 8-byte part head and all nested
            // records, but not the object head or hint before it. An empty group has size 8.
            size_t start = m_W.Size();
            m_W.WriteI32(0);
            m_W.WriteI32(0);
            int32_t children = 0;
            for (const auto& c : e.GetChildren())
                if (Object(*c)) ++children;
            m_W.PatchU32(start + grouppart::kByteSize, uint32_t(m_W.Size() - start));
            m_W.PatchU32(start + grouppart::kChildCount, uint32_t(children));
            break;
        }
        }
        return true;
    }

    std::string& m_Out;
    CByteWriter m_W;
    bool m_Ok = true;
};

// ------------------------------------------------------------ validation

constexpr int kMaxGroupDepth = 64;

// Never trusts a stored size before comparing it with the room left in the parent. Each method
// takes the record's offset by reference and moves it past the record only on success.
class CValidator {
public:
    CValidator(const uint8_t* data, size_t size) : m_R(data, size) {}

    bool Run(std::string& why) {
        if (m_R.Size() < 4) return Fail(why, "shorter than its magic");
        uint32_t magic = m_R.ReadU32();
        if (magic != kQuestMagic) return Fail(why, "wrong magic or version");
        uint64_t at = 4;
        // Ends for certain, because a level that passes moves at forward by at least its 104-byte
        // head.
        while (at < m_R.Size()) {
            if (!Level(at, why)) return false;
        }
        return true;
    }

private:
    // Offset 0 means "no position", which is free for that use since records start at 4. Returning
    // false lets callers fail in one statement.
    bool Fail(std::string& why, std::string text, uint64_t at = 0) {
        why = at ? text + " at offset " + std::to_string(at) : text;
        return false;
    }
    // Widened to 64 bits so that comparing with the unsigned head sizes keeps the sign; as
    // int32_t, a size of -1 would turn into a huge unsigned value and pass the lower bound.
    int64_t I32(uint64_t at) {
        CByteReader r = m_R.Sub(at, 4);
        return r.ReadI32();
    }
    uint16_t U16(uint64_t at) {
        CByteReader r = m_R.Sub(at, 2);
        return r.ReadU16();
    }
    bool NameOk(uint64_t at) {
        CByteReader r = m_R.Sub(at, kNameSize);
        CFixedString name;
        return ReadNameRecord(r, name);
    }

    bool Level(uint64_t& at, std::string& why) {
        uint64_t end = m_R.Size();
        // Written as end - at, which cannot wrap because at never exceeds end here.
        if (end - at < level::kHeadSize) return Fail(why, "level head past the end", at);
        int64_t size = I32(at + level::kByteSize), count = I32(at + level::kSceneCount);
        if (size < level::kHeadSize || uint64_t(size) > end - at) return Fail(why, "bad level size", at);
        if (count < 0) return Fail(why, "bad scene count", at);
        if (!NameOk(at + level::kName)) return Fail(why, "bad level name", at);
        uint64_t levelEnd = at + uint64_t(size), p = at + level::kHeadSize;
        // count needs no upper limit: a value too high fails at the first scene that no longer
        // fits.
        for (int64_t i = 0; i < count; ++i)
            if (!Scene(p, levelEnd, why)) return false;
        // Catches a count that is too low, which would leave bytes no scene accounts for.
        if (p != levelEnd) return Fail(why, "scene count does not match the level size", at);
        at = levelEnd;
        return true;
    }

    bool Scene(uint64_t& at, uint64_t end, std::string& why) {
        if (end - at < scene::kHeadSize) return Fail(why, "scene head outside its level", at);
        int64_t size = I32(at + scene::kByteSize), count = I32(at + scene::kObjectCount);
        if (size < scene::kHeadSize || uint64_t(size) > end - at) return Fail(why, "bad scene size", at);
        if (count < 0) return Fail(why, "bad object count", at);
        if (!NameOk(at + scene::kName)) return Fail(why, "bad scene name", at);
        uint64_t sceneEnd = at + uint64_t(size), p = at + scene::kHeadSize;
        for (int64_t i = 0; i < count; ++i)
            if (!Object(p, sceneEnd, 0, why)) return false;
        if (p != sceneEnd) return Fail(why, "object count does not match the scene size", at);
        at = sceneEnd;
        return true;
    }

    bool Object(uint64_t& at, uint64_t end, int depth, std::string& why) {
        if (end - at < object::kHeadSize) return Fail(why, "object head outside its parent", at);
        if (!NameOk(at + object::kId) || !NameOk(at + object::kCtype)) return Fail(why, "bad object name", at);
        uint64_t hint = U16(at + object::kHintLength);
        uint16_t type = U16(at + object::kRecordType);
        uint64_t part = at + object::kHeadSize;
        if (hint % 4 != 0 || hint > end - part) return Fail(why, "bad hint length", at);
        // With the last byte zero, the hint can be read in place as a C string without running
        // into the part. The length test above keeps this index inside the image.
        if (hint && m_R.Data()[part + hint - 1] != 0) return Fail(why, "hint without terminator", at);
        part += hint;
        uint64_t room = end - part;
        switch (type) {
        case record::kImage:
        case record::kClip:
            if (room < picturepart::kPartSize || !NameOk(part)) return Fail(why, "bad image or clip part", at);
            at = part + picturepart::kPartSize;
            return true;
        case record::kVideo:
            if (room < videopart::kPartSize || !NameOk(part + videopart::kName) || !NameOk(part + videopart::kAlphaName))
                return Fail(why, "bad video part", at);
            at = part + videopart::kPartSize;
            return true;
        case record::kArea: {
            if (room < areapart::kHeadSize) return Fail(why, "area part outside its parent", at);
            int64_t points = I32(part + areapart::kPointCount);
            // Dividing the room gives the most points that fit: with 44 bytes, (44 - 24) / 8 = 2,
            // so a count of 3 is refused.
            if (points < 0 || uint64_t(points) > (room - areapart::kHeadSize) / areapart::kPointSize)
                return Fail(why, "bad point count", at);
            at = part + areapart::kHeadSize + uint64_t(points) * areapart::kPointSize;
            return true;
        }
        case record::kGroup: {
            if (room < grouppart::kHeadSize) return Fail(why, "group part outside its parent", at);
            // Bounds the recursion. Objects directly in a scene have depth 0, so 64 nested groups
            // pass and a 65th is refused.
            if (depth >= kMaxGroupDepth) return Fail(why, "groups nested too deep", at);
            int64_t size = I32(part + grouppart::kByteSize), count = I32(part + grouppart::kChildCount);
            if (size < grouppart::kHeadSize || uint64_t(size) > room) return Fail(why, "bad group size", at);
            if (count < 0) return Fail(why, "bad child count", at);
            uint64_t groupEnd = part + uint64_t(size), p = part + grouppart::kHeadSize;
            for (int64_t i = 0; i < count; ++i)
                if (!Object(p, groupEnd, depth + 1, why)) return false;
            if (p != groupEnd) return Fail(why, "child count does not match the group size", at);
            at = groupEnd;
            return true;
        }
        default:
            return Fail(why, "record type " + std::to_string(type) + " outside 1 to 5", at);
        }
    }

    CByteReader m_R;
};

}  // namespace

// out receives an image even when the result is false, so a caller may still use what could be
// compiled.
bool CompileQuestDocument(const CSettingsGroup& document, std::string& out) {
    CCompiler compiler(out);
    compiler.Document(document);
    return compiler.Ok();
}

// On success why is set to an empty string, replacing any earlier text.
bool ValidateQuestImage(const uint8_t* data, size_t size, std::string* why) {
    std::string reason;
    CValidator v(data, size);
    bool ok = v.Run(reason);
    if (why) *why = reason;
    return ok;
}

}  // namespace qe
