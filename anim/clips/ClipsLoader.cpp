/*
 * Turns clip XML, or a compiled image of it, into ClipHeader records that are looked up by name.
 * On the XML route a Builder receives the parser's callbacks, keeps one clip open at a time and
 * files each finished clip in a map that outlives the single file. AdoptBuilt then writes those
 * clips to an image and reads the image back, so the records served come from ReadClipsImage on
 * both routes. Load prefers the bindump and turns to XML only when the pack has none. Every load
 * or build starts with Clear, so pointers obtained from FindClip must not be kept across one.
 */
#include "anim/clips/ClipsLoader.h"

#include "core/ByteReader.h"
#include "core/CompiledImage.h"
#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/IntegerText.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/XmlParser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kw::misc::anim {

using kw::core::CLog;

// Because no destructor runs at exit, static objects elsewhere can still use clip records while
// they are being destroyed.
ClipsLoader& ClipsLoader::Instance() {
    static ClipsLoader* instance = new ClipsLoader();
    return *instance;
}

void ClipsLoader::Clear() {
    m_Image.clear();
    m_Clips.clear();
    m_Built = false;
}

namespace {

// Counted in bytes. OnAttribute cuts longer values to this length before any field parser sees
// them.
constexpr size_t kMaxAttributeLength = 1023;

int32_t ParseInt(const std::string& v) { return kw::core::ReadSaturatedInt32(v); }
// Text without a leading number gives 0, whereas ParseFloats leaves the old value in place.
float ParseFloat(const std::string& v) { return std::strtof(v.c_str(), nullptr); }
// strtof skips leading white space only, so values are separated by spaces. With count 4, "10 20"
// sets out[0] and out[1] and returns at the end of the text, leaving out[2] and out[3] as the
// caller filled them.
void ParseFloats(const std::string& v, float* out, int count) {
    const char* p = v.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        float f = std::strtof(p, &end);
        if (end == p) return;  // fields not given keep their values
        out[i] = f;
        p = end;
    }
}
// The old value seeds the array so that a short list changes only its first part: "5" over (1, 2)
// gives (5, 2).
CVector2 ParsePair(const std::string& v, CVector2 old) {
    float f[2] = {old.X, old.Y};
    ParseFloats(v, f, 2);
    return {f[0], f[1]};
}
// The corners are flattened to x0 y0 x1 y1 and so on, the order in which the text lists them. A
// text with two numbers therefore moves only corner 0.
CQuad ParseQuad(const std::string& v, const CQuad& old) {
    float f[8];
    for (int i = 0; i < 4; ++i) f[2 * i] = old.Corners[i].X, f[2 * i + 1] = old.Corners[i].Y;
    ParseFloats(v, f, 8);
    CQuad q;
    for (int i = 0; i < 4; ++i) q.Corners[i] = {f[2 * i], f[2 * i + 1]};
    return q;
}
// The text is read as a signed number and its bits are reused, so "-1" becomes 0xFFFFFFFF, every
// channel byte at 255.
CColor ParseColor(const std::string& v) { return CColor::FromArgb(static_cast<uint32_t>(ParseInt(v))); }
// Only the exact text "true" counts; "1" and "True" both give 0.
uint8_t ParseBool(const std::string& v) { return v == "true" ? 1 : 0; }

// Stores at most N - 1 bytes and computes the hash after the text is final. When a cut is needed,
// v[n] is the first byte to be dropped; if that is a continuation byte, n steps back until it
// stands on the lead byte, so the whole character goes. A two-byte character straddling the limit
// thus shortens the name by one more byte.
template <uint16_t N>
void SetName(kw::core::CFixedStringT<N>& dst, const std::string& v, const char* key) {
    size_t n = v.size();
    if (n > N - 1u) {
        CLog::Instance().Print("anim", kw::core::kLogWarning, "ClipsLoader - '%s' value '%s' is longer than %u characters, cut",
                               key, v.c_str(), unsigned(N - 1));
        n = N - 1u;
        // Keep whole UTF-8 sequences.
        while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    }
    dst.AssignN(v.data(), n);
    dst.ComputeHash();
}

}  // namespace

// Parser state for one clip at a time, plus the finished clips. The raw pointers refer into
// vectors owned by `clip`, so each is taken again after an emplace_back on its vector and dropped
// when its owner changes.
struct ClipsLoader::Builder {
    std::map<std::string, ClipHeader> clips;
    bool clipOpen = false;
    bool aborted = false;
    ClipHeader clip;
    ClipElement* element = nullptr;
    // Depth at which `element` was opened; End compares it so that a deeper tag with a layer's
    // name doesn't close the layer.
    int elementDepth = -1;
    ClipKeypoint* keypoint = nullptr;
    ClipSoundPoint* sound = nullptr;
    ClipKeypointId* keypointId = nullptr;
    ClipPathPoint* point = nullptr;

    // Must run whenever `element` changes, because the record pointers lead into that element's
    // own vectors.
    void CloseRecords() { keypoint = nullptr, sound = nullptr, keypointId = nullptr, point = nullptr; }

    // Doesn't stop the parser: the rest of the clip is still walked, but Attribute ignores it and
    // End discards the clip. The message appears once per clip, and the next "Clip" tag clears the
    // flag.
    void Abort(const char* message) {
        if (!aborted) kw::core::ShowMessage(message);
        aborted = true;
    }

    static void OnStart(void* user, kw::core::XmlParseFrame* frames, int depth) {
        static_cast<Builder*>(user)->Start(frames[depth].Name(), depth);
    }
    static void OnEnd(void* user, kw::core::XmlParseFrame* frames, int depth) {
        static_cast<Builder*>(user)->End(frames[depth].Name(), depth);
    }
    static void OnAttribute(void* user, kw::core::XmlParseFrame* frames, int depth, const kw::core::XmlSlice* name,
                            const kw::core::XmlSlice* value, bool utf8) {
        // The copy supplies the terminating zero that strtof needs, which a string view doesn't
        // promise.
        std::string v(value->View().substr(0, kMaxAttributeLength));
        static_cast<Builder*>(user)->Attribute(frames[depth].Name(), name->View(), v);
    }

    // Tag names are case-sensitive: "Clip" opens a declaration, while "clip" is a layer inside
    // one. A "Clip" that starts before the previous one has ended replaces it, and the earlier one
    // is lost.
    void Start(std::string_view name, int depth) {
        if (name == "Clip") {
            clip = ClipHeader();
            clipOpen = true;
            aborted = false;
            element = nullptr;
            CloseRecords();
            return;
        }
        // Layers and records outside a declaration have no owner, so they are ignored.
        if (!clipOpen) return;
        uint32_t kind = 0;
        if (name == "image") kind = KindImage;
        else if (name == "text") kind = KindText;
        else if (name == "particle") kind = KindParticle;
        else if (name == "clip") kind = KindClip;
        else if (name == "path" && depth == 1) kind = KindPath;
        if (kind) {
            // Growing the vector can move every earlier element, so the pointer is taken from
            // back() afterwards and the old record pointers are cleared.
            clip.elements.emplace_back();
            element = &clip.elements.back();
            element->kind = kind;
            elementDepth = depth;
            CloseRecords();
            return;
        }
        if (!element) return;
        if (name == "kp") {
            // The limit applies to each layer separately, not to the clip as a whole: the 256th
            // "kp" of one layer aborts the clip, while two layers with 200 each are accepted.
            if (element->keypoints.size() >= 255)
                return Abort("ClipsLoader - clip can't have more than 255 keypoints, aborting");
            keypoint = &element->keypoints.emplace_back();
        } else if (name == "sd") {
            if (element->soundPoints.size() >= 255)
                return Abort("ClipsLoader - clip can't have more than 255 soundpoints, aborting");
            sound = &element->soundPoints.emplace_back();
        } else if (name == "kpid") {
            if (element->keypointIds.size() >= 255)
                return Abort("ClipsLoader - clip can't have more than 255 keypoint ids, aborting");
            keypointId = &element->keypointIds.emplace_back();
        } else if (name == "p" && element->kind == KindPath) {
            if (element->points.size() >= 255)
                return Abort("ClipsLoader - path can't have more than 255 points, aborting");
            point = &element->points.emplace_back();
        }
    }

    // Record tags clear only their own pointer, so attributes that follow go to the enclosing
    // layer again. The layer test needs both a matching name and the depth stored by Start.
    void End(std::string_view name, int depth) {
        if (name == "kp") keypoint = nullptr;
        else if (name == "sd") sound = nullptr;
        else if (name == "kpid") keypointId = nullptr;
        else if (name == "p") point = nullptr;
        else if (element && depth == elementDepth &&
                 (name == "image" || name == "particle" || name == "clip" || name == "text" || name == "path")) {
            element = nullptr;
            CloseRecords();
        } else if (name == "Clip" && clipOpen) {
            clipOpen = false;
            element = nullptr;
            CloseRecords();
            // The size is known only once all layers are in, so this check has to wait for the
            // closing tag.
            if (!aborted && clip.GetSize() > kClipBuildBufferSize)
                Abort("ClipsLoader - clip is larger than the build buffer, aborting");
            // A later clip with the same id replaces the earlier one, also across files parsed by
            // the same Builder. An aborted clip never gets here, so an earlier one of that name
            // survives.
            if (!aborted) clips[clip.name.str()] = std::move(clip);
            clip = ClipHeader();
        }
    }

    // Sends the attribute to the innermost open target: the clip itself, then a keypoint, a sound
    // point or keypoint id, a path point, and last the layer. The order matters because the same
    // key means different things; "p" is a position for keypoints and layers, and "a" is an angle
    // there but an anchor in a path point.
    void Attribute(std::string_view current, std::string_view key, const std::string& v) {
        if (!clipOpen || aborted) return;
        if (current == "Clip") return ClipAttribute(key, v);
        if (keypoint) return KeypointAttribute(*keypoint, key, v);
        if (sound || keypointId) {
            // A ClipKeypointId can be bound as a ClipSoundPoint, so both record types share this
            // code.
            ClipSoundPoint& s = sound ? *sound : *keypointId;
            if (key == "k") s.k = ParseInt(v);
            else if (key == "id") SetName(s.name, v, "id");
            return;
        }
        if (point) {
            if (key == "p1") point->p1 = ParsePair(v, point->p1);
            else if (key == "p2") point->p2 = ParsePair(v, point->p2);
            else if (key == "a") point->a = ParsePair(v, point->a);
            return;
        }
        if (element) ElementAttribute(*element, key, v);
    }

    // "absolute_transform" can only switch bit 0 of the flags on; a value other than "true" leaves
    // the flags as they were.
    void ClipAttribute(std::string_view key, const std::string& v) {
        if (key == "id") SetName(clip.name, v, "id");
        else if (key == "absolute_transform") clip.flags = ParseBool(v) ? (clip.flags | 1u) : clip.flags;
        else if (key == "x") clip.bounds.X = ParseFloat(v);
        else if (key == "y") clip.bounds.Y = ParseFloat(v);
        else if (key == "w") clip.bounds.Width = ParseFloat(v);
        else if (key == "h") clip.bounds.Height = ParseFloat(v);
    }

    static void KeypointAttribute(ClipKeypoint& k, std::string_view key, const std::string& v) {
        if (key == "t") k.time = ParseInt(v);
        else if (key == "p") k.position = ParsePair(v, k.position);
        else if (key == "k") k.k = ParseFloat(v);
        else if (key == "py") k.quad = ParseQuad(v, k.quad);
        else if (key == "a") k.angle = ParseFloat(v);
        else if (key == "c") k.color = ParseColor(v);
        else if (key == "fl") k.flip = ParseInt(v);
        else if (key == "cf") k.controlFlags = ParseInt(v);
        else if (key == "itpl") k.interpolate = ParseBool(v);
    }

    // Handles the keys common to all layers first, then those of the layer's kind. Start has set
    // `kind` by then, and it decides whether a key such as "scale" has an effect: it does on a
    // particle and is ignored on an image.
    static void ElementAttribute(ClipElement& e, std::string_view key, const std::string& v) {
        if (key == "id") SetName(e.name, v, "id");
        else if (key == "p") e.position = ParsePair(v, e.position);
        else if (key == "py") e.quad = ParseQuad(v, e.quad);
        else if (key == "a") e.angle = ParseFloat(v);
        else if (key == "c") e.color = ParseColor(v);
        else if (key == "flip") e.flip = ParseInt(v);
        else if (key == "uflags") e.userFlags = ParseInt(v);
        else if (key == "at") e.playMode = ParseInt(v);
        else if (key == "ad") e.direction = ParseInt(v);
        else if (key == "path") SetName(e.path, v, "path");
        else if (key == "snap") e.snap = ParseBool(v);
        else if (key == "add_b") e.additive = ParseBool(v);
        else if (key == "vis") e.visible = ParseBool(v);
        switch (e.kind) {
        case KindPath:
            // Read as a number, where nonzero means closed, unlike the other switches here, which
            // want the text "true".
            if (key == "closed") e.closed = ParseInt(v) ? 1 : 0;
            break;
        case KindImage:
            if (key == "i_id") SetName(e.resource, v, "i_id");
            break;
        case KindClip:
            if (key == "clip_id") SetName(e.resource, v, "clip_id");
            break;
        case KindParticle:
            if (key == "p_id") SetName(e.resource, v, "p_id");
            else if (key == "adv_time") e.advanceTime = ParseInt(v);
            else if (key == "fix_emit") e.fixedEmission = ParseBool(v);
            else if (key == "scale") e.scaleWithLayer = ParseBool(v);
            break;
        case KindText:
            if (key == "ft") SetName(e.resource, v, "ft");
            else if (key == "tx_fl") e.textFlags = ParseInt(v);
            else if (key == "bnd") ParseFloats(v, e.textBounds, 4);
            else if (key == "bk") SetName(e.background, v, "bk");
            else if (key == "bk_c") e.backgroundColor = ParseColor(v);
            else if (key == "ins") ParseFloats(v, e.insets, 4);
            else if (key == "tx") SetName(e.text, v, "tx");  // the code page is UTF-8 here
            break;
        default: break;
        }
    }

    // The previous text may have ended inside a clip, so the open state is reset here, while
    // `clips` is kept to collect results over several calls.
    void Parse(const char* text, size_t length) {
        clipOpen = false;
        aborted = false;
        element = nullptr;
        CloseRecords();
        kw::core::SaxParseXml(text, length, this, OnStart, OnAttribute, nullptr, OnEnd, nullptr);
        clipOpen = false;  // an unfinished clip is dropped
    }

    bool ParseFile(const std::string& path) {
        uint32_t size = 0;
        const void* data = kw::core::MapFile(path.c_str(), &size);
        if (!data) {
            CLog::Instance().Print("anim", kw::core::kLogError, "Can't load clip: '%s'", path.c_str());
            return false;
        }
        // Parsing must finish before the unmap below, since the parser's slices are views into
        // text it was handed.
        Parse(static_cast<const char*>(data), size);
        kw::core::UnmapFile(data);
        CLog::Instance().Print("anim", kw::core::kLogDetail, "Loaded clip: '%s'", path.c_str());
        return true;
    }
};

// The round trip gives XML-built clips the same form as clips loaded from a bindump, and shows at
// once if the reader refuses what the writer made.
void ClipsLoader::AdoptBuilt(std::vector<ClipHeader>& clips) {
    m_Image = WriteClipsImage(clips);
    int version = 0;
    std::string error;
    if (!ReadClipsImage(reinterpret_cast<const uint8_t*>(m_Image.data()), m_Image.size(), m_Clips, &version, &error))
        CLog::Instance().Print("anim", kw::core::kLogError, "ClipsLoader - built image refused: %s", error.c_str());
    m_Built = true;
}

// One Builder serves all paths, so the order of the list decides which duplicate wins: the last. A
// file that can't be mapped is logged by ParseFile and skipped.
void ClipsLoader::BuildFromXmlFiles(const std::vector<std::string>& paths) {
    Clear();
    Builder b;
    for (const std::string& p : paths) b.ParseFile(p);
    std::vector<ClipHeader> clips;
    // The map is walked in name order; FindClip depends on the final records being sorted.
    for (auto& [name, clip] : b.clips) clips.push_back(std::move(clip));
    AdoptBuilt(clips);
}

void ClipsLoader::BuildFromXmlText(const char* text, size_t length) {
    Clear();
    Builder b;
    b.Parse(text, length);
    std::vector<ClipHeader> clips;
    for (auto& [name, clip] : b.clips) clips.push_back(std::move(clip));
    AdoptBuilt(clips);
}

// The image is read into a local vector that is adopted only on success. As Clear has already run,
// a refusal leaves the loader empty instead of keeping the former clips.
bool ClipsLoader::LoadImage(const uint8_t* data, size_t size) {
    Clear();
    int version = 0;
    std::string error;
    std::vector<ClipHeader> clips;
    if (!ReadClipsImage(data, size, clips, &version, &error)) {
        kw::core::ReportRefusedImage("anim", "ClipsLoader - ", "properties/clips.bindump", error.c_str(),
                                     int(kClipsVersion), version);
        return false;
    }
    // GetImage serves this copy, so it doesn't depend on the caller's buffer, which Load frees
    // right after the call.
    m_Image.assign(reinterpret_cast<const char*>(data), size);
    m_Clips = std::move(clips);
    m_Built = false;
    return true;
}

bool ClipsLoader::Load() {
    Clear();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = pack.LoadFile("properties/clips.bindump", &size);
    if (data) {
        LoadImage(data, size);
        pack.FreeFile(data);
    } else {
        std::vector<std::string> files;
        uint32_t probe = 0;
        // Mapped only to learn whether the file exists; ParseFile maps it again to read it.
        const void* xml = kw::core::MapFile("properties/clips.xml", &probe);
        if (xml) {
            kw::core::UnmapFile(xml);
            files.push_back("properties/clips.xml");
        } else {
            std::vector<std::u16string> list;
            kw::core::ListFiles(list, u"clips/*.xml");
            CLog::Instance().Print("anim", kw::core::kLogDetail, "Found %i clips", int(list.size()));
            for (const std::u16string& w : list) {
                std::string p = kw::core::WideToUtf8(w);
                // Both path separators are tested because the listed names may use either. These
                // two files are not read as clip declarations.
                if (p == "clips/groups.xml" || p == "clips\\groups.xml" || p == "clips/state.xml" ||
                    p == "clips\\state.xml")
                    continue;
                files.push_back(p);
            }
        }
        BuildFromXmlFiles(files);
    }
    CLog::Instance().Print("anim", kw::core::kLogInfo, "Clips loaded");
    return true;
}

// Binary search, correct only while m_Clips is sorted by Compare. With five clips and the wanted
// one at index 3, the probes are 2, 4 and 3. An empty table starts with hi = -1 and returns null
// at once. The result points into m_Clips.
const ClipHeader* ClipsLoader::FindClip(const CFixedString& name) const {
    int lo = 0, hi = static_cast<int>(m_Clips.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = m_Clips[size_t(mid)].name.Compare(name);
        if (c == 0) return &m_Clips[size_t(mid)];
        if (c > 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

// Refuses when the clips came from an image, or when nothing has been built since the last Clear.
bool ClipsLoader::WriteBindump(const char* path) const {
    if (!m_Built) return false;
    return core::WriteFileAtomic(path, m_Image);
}

bool ClipsLoader::WriteBindump() const { return WriteBindump("properties/clips.bindump"); }

}  // namespace kw::misc::anim
