/*
 * Holds the declarations of surfaces, groups and images in one heap block: a header with the
 * counts, the surface records, the group records, a name-sorted image index, then the declarations
 * with their UV parts. The block comes either from the compiled file, checked by LoadFromMemory,
 * or from XML, collected by DeclBuilder and laid out by its Assemble. Both ways end in Adopt,
 * which takes over the block and replaces the previous one. Records refer to one another by byte
 * offset from the block's start, with 0 for none, so the same offsets serve in memory and in the
 * file SerializeBindump writes.
 */
#include "graphics/ResourceDeclarations.h"

#include "core/ByteReader.h"
#include "core/CompiledImage.h"
#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Keyword.h"
#include "core/Log.h"
#include "core/XmlParser.h"
#include "graphics/ImageDecoders.h"
#include "graphics/PvrImageContainer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace kw::graphics {

using kw::core::CByteReader;
using kw::core::CByteWriter;
using kw::core::CFixedString;

namespace {
constexpr const char* kCategory = "texman";

// The magic's top byte is handed to the log as the version found, next to the version this code
// expects.
void LogCorrupted(uint32_t magic) {
    kw::core::LogCorruptedImage(kCategory, "Textures", kTextureDeclVersion, magic >> 24);
}

// These sums are 32-bit. LoadFromMemory first checks the counts against the file size in 64 bits,
// and only then relies on them.
uint32_t GroupsStart(uint32_t s) { return kTextureDeclHeaderSize + uint32_t(sizeof(SurfaceRecord)) * s; }
uint32_t IndexStart(uint32_t s, uint32_t g) { return GroupsStart(s) + uint32_t(sizeof(GroupRecord)) * g; }
}  // namespace

// Allocated once and not deleted, so the object outlives the destructors of other statics that may
// still ask for a declaration.
CTextureDeclarations& CTextureDeclarations::Instance() {
    static auto* instance = new CTextureDeclarations();
    return *instance;
}

// Drops the block with std::free, since both producers get it from calloc. Pointers handed out by
// the getters dangle afterwards. Zeroed counts and a null block make the lookups return null until
// the next load.
void CTextureDeclarations::Free() {
    std::free(m_Data);
    m_Data = nullptr;
    m_Size = 0;
    m_FromXml = false;
    m_Surfaces = m_Groups = m_Images = 0;
}

// Takes ownership of a calloc'ed block and frees the one held before. Nothing is checked here: the
// caller must have validated or built the layout. The counts are read back from the header, after
// the four bytes of the magic.
void CTextureDeclarations::Adopt(uint8_t* block, size_t size, bool fromXml) {
    Free();
    m_Data = block;
    m_Size = size;
    m_FromXml = fromXml;
    CByteReader r(block, size);
    r.Skip(4);
    m_Surfaces = r.ReadU32();
    m_Groups = r.ReadU32();
    m_Images = r.ReadU32();
}

bool CTextureDeclarations::Load() { return LoadFile("properties/resources.bindump"); }

// A null path or a missing compiled file leads to the XML source. A compiled file that is present
// but rejected does not: the call returns false and the table stays empty.
bool CTextureDeclarations::LoadFile(const char* path) {
    Free();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = path ? pack.LoadFile(path, &size) : nullptr;
    if (!data) return BuildFromXml();
    bool ok = LoadFromMemory(data, size);
    // LoadFromMemory copies what it keeps into its own block, so the pack's buffer can go whatever
    // the result.
    pack.FreeFile(data);
    return ok;
}

// Points into the block, so it is valid until the next Free, load or build; null when nothing is
// loaded.
const SurfaceRecord* CTextureDeclarations::GetSurfaces() const {
    return m_Data ? reinterpret_cast<const SurfaceRecord*>(m_Data + kTextureDeclHeaderSize) : nullptr;
}
const GroupRecord* CTextureDeclarations::GetGroups() const {
    return m_Data ? reinterpret_cast<const GroupRecord*>(m_Data + GroupsStart(m_Surfaces)) : nullptr;
}
const ImageIndexEntry* CTextureDeclarations::GetImageIndex() const {
    return m_Data ? reinterpret_cast<const ImageIndexEntry*>(m_Data + IndexStart(m_Surfaces, m_Groups)) : nullptr;
}

const ImageDeclaration* CTextureDeclarations::GetDeclaration(const ImageIndexEntry* entry) const {
    // Offset 0 means no declaration. Only the fixed head is checked against the block's end here;
    // the parts behind it were checked at load time.
    if (!m_Data || !entry || entry->declOffset == 0 || entry->declOffset + ImageDeclaration::kHeadSize > m_Size)
        return nullptr;
    return reinterpret_cast<const ImageDeclaration*>(m_Data + entry->declOffset);
}

// Turns a stored offset back into a record. It must hit the exact start of a surface record: the
// header, the middle of a record or anything past the last surface gives null.
const SurfaceRecord* CTextureDeclarations::GetSurfaceAt(uint32_t offset) const {
    if (!m_Data || offset < kTextureDeclHeaderSize) return nullptr;
    uint32_t index = SurfaceIndex(offset);
    if (index >= m_Surfaces || (offset - kTextureDeclHeaderSize) % sizeof(SurfaceRecord) != 0) return nullptr;
    return GetSurfaces() + index;
}

const GroupRecord* CTextureDeclarations::GetGroupAt(uint32_t offset) const {
    uint32_t start = GroupsStart(m_Surfaces);
    // Offset 0, stored for no group or no parent, lies below the start of the groups and so comes
    // back as null.
    if (!m_Data || offset < start || (offset - start) % sizeof(GroupRecord) != 0) return nullptr;
    uint32_t index = (offset - start) / sizeof(GroupRecord);
    return index < m_Groups ? GetGroups() + index : nullptr;
}

// Binary search over the index. It needs the entries in strictly ascending CompareString order,
// which LoadFromMemory enforces and Assemble gets from its map.
const ImageIndexEntry* CTextureDeclarations::FindImage(const CFixedString& name) const {
    if (!m_Data || m_Images == 0) return nullptr;
    // The key's hash once, not at every comparison.
    CFixedString key(name);
    // The hash is computed on a local copy because the caller's string is const.
    if (!key.GetCachedHash()) key.ComputeHash();
    const ImageIndexEntry* index = GetImageIndex();
    int lo = 0, hi = int(m_Images) - 1;
    if (m_Images > 1) {
        while (hi >= lo) {
            int mid = (lo + hi) / 2;
            const CFixedString& name = index[mid].name;
            if (name.EqualsNoCache(key)) return &index[mid];
            if (name.CompareString(key) > 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }
    // With a single image the loop is skipped and this comparison decides. After a failed search
    // lo can equal the count, hence the bound: with 3 names and a key above them all, mid goes 1,
    // 2 and lo ends at 3.
    if (lo >= 0 && lo < int(m_Images) && index[lo].name.EqualsNoCache(key)) return &index[lo];
    return nullptr;
}

const ImageIndexEntry* CTextureDeclarations::FindImage(const char* name) const {
    size_t length = CFixedString::TextLength(name);
    // Such a name cannot be in the table, so it is turned away before a fixed string is built from
    // it.
    if (length == 0 || length >= CFixedString::kCapacity) return nullptr;
    return FindImage(CFixedString(name));
}

// ---- Compiled image: validated once, field by field ----

namespace {

// The order and width of these reads are the file format. WriteHead must mirror them field for
// field, and the UV parts follow directly at kHeadSize. Success is asked once, after the last
// field.
bool ReadHead(CByteReader& r, ImageDeclaration& d) {
    r.ReadFixedString(d.name);
    d.animType = r.ReadU32();
    d.flags = r.ReadU32();
    d.width = r.ReadU16();
    d.height = r.ReadU16();
    for (auto& v : d.delays) v = r.ReadI16();
    for (auto& v : d.frameMap) v = r.ReadU8();
    d.groupOffset = r.ReadU32();
    d.surfaceOffset = r.ReadU32();
    d.columns = r.ReadU8();
    d.rows = r.ReadU8();
    d.frameCount = r.ReadU8();
    d.frameMapLength = r.ReadU8();
    d.totalDuration = r.ReadU16();
    d.partCount = r.ReadU16();
    return r.Ok();
}

void WriteHead(CByteWriter& w, const ImageDeclaration& d) {
    w.WriteFixedString(d.name);
    w.WriteU32(d.animType);
    w.WriteU32(d.flags);
    w.WriteU16(d.width);
    w.WriteU16(d.height);
    // Signed delays go out as their 16-bit pattern, and ReadI16 restores the sign, so the -1 that
    // ends a list survives the round trip.
    for (auto v : d.delays) w.WriteU16(uint16_t(v));
    for (auto v : d.frameMap) w.WriteU8(v);
    w.WriteU32(d.groupOffset);
    w.WriteU32(d.surfaceOffset);
    w.WriteU8(d.columns);
    w.WriteU8(d.rows);
    w.WriteU8(d.frameCount);
    w.WriteU8(d.frameMapLength);
    w.WriteU16(d.totalDuration);
    w.WriteU16(d.partCount);
}

}  // namespace

// Reads a compiled file into a block of the same size, checking offsets before they are used. The
// old table is dropped first, so a failure leaves the table empty. The caller keeps ownership of
// data.
bool CTextureDeclarations::LoadFromMemory(const uint8_t* data, size_t size) {
    Free();
    CByteReader r(data, size);
    uint32_t magic = r.ReadU32();
    if (!r.Ok() || magic != kTextureDeclMagic) {
        LogCorrupted(magic);
        return false;
    }
    uint32_t s = r.ReadU32(), g = r.ReadU32(), n = r.ReadU32();
    // Summed in 64 bits so that huge counts cannot wrap: a surface count of 4294967295 gives a sum
    // far beyond the file size and is rejected, where a 32-bit sum could come out small.
    uint64_t indexEnd = kTextureDeclHeaderSize + uint64_t(s) * sizeof(SurfaceRecord) +
                        uint64_t(g) * sizeof(GroupRecord) + uint64_t(n) * sizeof(ImageIndexEntry);
    if (!r.Ok() || size > kMaxBindumpSize || indexEnd > size) {
        LogCorrupted(magic);
        return false;
    }
    // As large as the file, so file offsets are block offsets unchanged. Zeroed, so gaps that no
    // record covers have defined contents.
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size));
    if (!block) return false;
    // Until Adopt takes the block it belongs to this function, so a rejection after this point has
    // to go through here to release it.
    auto fail = [&]() {
        std::free(block);
        LogCorrupted(magic);
        return false;
    };
    std::memcpy(block, &magic, 4);
    std::memcpy(block + 4, &s, 4);
    std::memcpy(block + 8, &g, 4);
    std::memcpy(block + 12, &n, 4);
    uint32_t groupsStart = GroupsStart(s), indexStart = IndexStart(s, g);
    // Accepts 0 for none, or the exact start of a record inside the surface array. An offset into
    // the middle of a record would otherwise be read as a record later.
    auto validSurface = [&](uint32_t off) {
        return off == 0 || (off >= kTextureDeclHeaderSize && off < groupsStart &&
                            (off - kTextureDeclHeaderSize) % sizeof(SurfaceRecord) == 0);
    };
    auto validGroup = [&](uint32_t off) {
        return off == 0 || (off >= groupsStart && off < indexStart && (off - groupsStart) % sizeof(GroupRecord) == 0);
    };

    auto* surfaces = reinterpret_cast<SurfaceRecord*>(block + kTextureDeclHeaderSize);
    for (uint32_t i = 0; i < s; ++i) {
        // Constructed in place before its fields are filled; the reader moves on sequentially from
        // the header through surfaces, groups and index.
        SurfaceRecord* rec = new (surfaces + i) SurfaceRecord();
        r.ReadFixedString(rec->path);
        rec->width = r.ReadU16();
        rec->height = r.ReadU16();
        rec->format = r.ReadU16();
        rec->flags = r.ReadU16();
    }
    auto* groups = reinterpret_cast<GroupRecord*>(block + groupsStart);
    for (uint32_t i = 0; i < g; ++i) {
        GroupRecord* rec = new (groups + i) GroupRecord();
        r.ReadFixedString(rec->id);
        rec->flags = r.ReadU32();
        rec->parentOffset = r.ReadU32();
        if (!validGroup(rec->parentOffset)) return fail();
    }
    auto* index = reinterpret_cast<ImageIndexEntry*>(block + indexStart);
    // Remembers which declarations have been read, to recognise shared ones and to test for
    // overlap at the end.
    std::map<uint32_t, uint64_t> regions;  // declaration offset -> end
    for (uint32_t i = 0; i < n; ++i) {
        ImageIndexEntry* e = new (index + i) ImageIndexEntry();
        r.ReadFixedString(e->name);
        e->declOffset = r.ReadU32();
        e->groupOffset = r.ReadU32();
        if (!r.Ok() || !validGroup(e->groupOffset)) return fail();
        // Names must rise strictly, which also rejects duplicates. FindImage would miss entries in
        // an unsorted index.
        if (i > 0 && index[i - 1].name.CompareString(e->name) >= 0) return fail();
        // Offsets inside the header, records or index, and offsets not divisible by 4, are
        // refused; that includes 0. Only accepted offsets enter regions, so finding one there
        // means that it was already checked and read.
        if (e->declOffset < indexEnd || e->declOffset % 4 != 0 || regions.count(e->declOffset)) {
            if (!regions.count(e->declOffset)) return fail();
            continue;  // a declaration shared by two entries is read once
        }
        CByteReader dr = r.Sub(e->declOffset, ImageDeclaration::kHeadSize);
        ImageDeclaration head;
        if (!ReadHead(dr, head)) return fail();
        // Every declaration of the block belongs to the block, whatever the file says.
        head.flags |= ImageDeclaration::kFlagShared;
        // The end covers the head and its parts, and is tested before anything is constructed in
        // the block, so the writes below stay inside it.
        uint64_t end = e->declOffset + ImageDeclaration::ByteSize(head.partCount);
        if (end > size || head.frameCount > kMaxFrames || head.frameMapLength > kMaxFrames) return fail();
        // Only the used length is checked, because the entry behind it may be the 255 that ends
        // the map.
        for (int k = 0; k < head.frameMapLength; ++k)
            if (head.frameMap[k] >= kMaxFrames) return fail();
        if (!validSurface(head.surfaceOffset) || !validGroup(head.groupOffset)) return fail();
        auto* decl = new (block + e->declOffset) ImageDeclaration();
        CopyImageDeclaration(decl, &head);
        // A part is four 32-bit floats, hence 16 bytes, stored straight after the head.
        CByteReader pr = r.Sub(e->declOffset + ImageDeclaration::kHeadSize, uint64_t(head.partCount) * 16);
        UVRect* parts = decl->GetParts();
        for (uint32_t k = 0; k < head.partCount; ++k) {
            parts[k].U0 = pr.ReadF32();
            parts[k].V0 = pr.ReadF32();
            parts[k].U1 = pr.ReadF32();
            parts[k].V1 = pr.ReadF32();
        }
        if (!pr.Ok()) return fail();
        regions[e->declOffset] = end;
    }
    // With no images this is the only look at the reader's state after the surface and group
    // loops.
    if (!r.Ok()) return fail();
    // Declarations must not overlap one another.
    uint64_t lastEnd = indexEnd;
    // The map runs in ascending offset order, so comparing with the previous end is enough.
    // Declarations at 1000 to 1200 and from 1100 fail, because 1100 is below 1200.
    for (auto& [offset, end] : regions) {
        if (offset < lastEnd) return fail();
        lastEnd = end;
    }
    Adopt(block, size, false);
    return true;
}

// Writes the table in the layout LoadFromMemory reads, keeping the block's offsets. The output
// string is assigned only on success.
bool CTextureDeclarations::SerializeBindump(std::string& out) const {
    if (!m_Data) return false;
    CByteWriter w;
    w.WriteU32(kTextureDeclMagic);
    w.WriteU32(m_Surfaces);
    w.WriteU32(m_Groups);
    w.WriteU32(m_Images);
    for (uint32_t i = 0; i < m_Surfaces; ++i) {
        const SurfaceRecord& s = GetSurfaces()[i];
        w.WriteFixedString(s.path);
        w.WriteU16(s.width);
        w.WriteU16(s.height);
        w.WriteU16(s.format);
        w.WriteU16(s.flags);
    }
    for (uint32_t i = 0; i < m_Groups; ++i) {
        const GroupRecord& g = GetGroups()[i];
        w.WriteFixedString(g.id);
        w.WriteU32(g.flags);
        w.WriteU32(g.parentOffset);
    }
    // Keyed by offset for two reasons: a declaration shared by several index entries is written
    // once, and the writer, which only appends, meets them in ascending order.
    std::map<uint32_t, const ImageDeclaration*> decls;
    for (uint32_t i = 0; i < m_Images; ++i) {
        const ImageIndexEntry& e = GetImageIndex()[i];
        w.WriteFixedString(e.name);
        w.WriteU32(e.declOffset);
        w.WriteU32(e.groupOffset);
        if (const ImageDeclaration* d = GetDeclaration(&e)) decls[e.declOffset] = d;
    }
    for (auto& [offset, d] : decls) {
        // Already written bytes cannot be revisited, so an offset behind the current end makes the
        // table unserialisable. A gap in front of a declaration is filled with zeros to land on
        // its stored offset.
        if (offset < w.Size()) return false;
        w.WriteZeros(offset - w.Size());
        WriteHead(w, *d);
        for (uint32_t k = 0; k < d->partCount; ++k) {
            const UVRect& p = d->GetParts()[k];
            w.WriteF32(p.U0);
            w.WriteF32(p.V0);
            w.WriteF32(p.U1);
            w.WriteF32(p.V1);
        }
    }
    // Pads the tail so that the file is at least as long as the block it came from.
    if (w.Size() < m_Size) w.WriteZeros(m_Size - w.Size());
    out = std::move(w.Buffer());
    return true;
}

bool CTextureDeclarations::SaveBindump(const char* path) const {
    // Only a table built from XML is saved; one loaded from a compiled file returns false.
    if (!m_FromXml || !path) return false;
    std::string bytes;
    if (!SerializeBindump(bytes)) return false;
    return kw::core::WriteFileAtomic(path, bytes);
}

// ---- Building from the XML source ----

struct PartRect {
    // Pixels on the surface; CompleteImage turns them into UVs. A zero w or h in an image's first
    // part makes it count as having no explicit parts.
    int16_t x = 0, y = 0, w = 0, h = 0;
};

// The image element being parsed. It is reset when the element opens and turned into a BuiltImage
// when it closes.
struct ScratchImage {
    ImageDeclaration head;
    int surface = -1;  // index into the sorted surfaces
    bool pathGiven = false;
    // Cleared when the id does not fit; CompleteImage then drops the image without a further
    // message.
    bool valid = true;
    std::vector<PartRect> parts;
    int delayCount = 0, mapCount = 0;
};

// A finished image that still refers to its surface and group by index. Offsets depend on the
// final record counts, so Assemble fills them in.
struct BuiltImage {
    ImageDeclaration head;
    int surface = -1;
    int group = -1;
    std::vector<UVRect> parts;
};

// Collects the declarations while the parser runs. Start events choose the record being filled,
// attributes go into it, and end events close it. The surfaces element must close before the
// images that use it: closing sorts the surfaces, which would shift indexes already taken. After a
// successful parse, Assemble turns the collected lists into the block.
struct DeclBuilder {
    std::vector<SurfaceRecord> surfaces;
    std::vector<GroupRecord> groups;
    // Runs parallel to groups: the index of the enclosing group, or -1 at the top level.
    std::vector<int> groupParents;
    // The groups open at the moment, innermost last.
    std::vector<int> groupStack;
    std::map<std::string, BuiltImage> images;  // byte order of names = fixed-string order
    bool surfacesSorted = false;
    bool overflow = false;
    int currentSurface = -1;
    int currentGroup = -1;
    bool inImage = false;
    int imageGroup = -1;
    ScratchImage image;
    bool inPart = false;

    // Both strings are passed to the log call even when empty, so a format has to consume two %s;
    // that is why messages without arguments end in "%s%s".
    static void Error(const char* format, const char* a = "", const char* b = "") {
        kw::core::CLog::Instance().Print(kCategory, kw::core::kLogError, format, a, b);
    }

    // Exact comparison, first match wins. The stable sort keeps equal paths in declaration order,
    // so the one declared first is found.
    int FindSurface(std::string_view path) const {
        for (size_t i = 0; i < surfaces.size(); ++i)
            if (surfaces[i].path.View() == path) return int(i);
        return -1;
    }

    void StartElement(kw::core::XmlParseFrame* frames, int depth) {
        std::string_view name = frames[depth].Name();
        if (name == "surface" && depth == 2 && frames[1].Name() == "surfaces") {
            // Images hold indexes into the sorted list, so a surface added now would sit out of
            // order behind it.
            if (surfacesSorted) {
                Error("Surface declared after the surfaces were closed%s%s");
                return;
            }
            surfaces.emplace_back();
            currentSurface = int(surfaces.size()) - 1;
        } else if (name == "group") {
            groups.emplace_back();
            // The parent is read before this group is pushed; the other way round the group would
            // become its own parent.
            groupParents.push_back(groupStack.empty() ? -1 : groupStack.back());
            groupStack.push_back(int(groups.size()) - 1);
            currentGroup = groupStack.back();
        } else if (name == "image") {
            image = ScratchImage();
            inImage = true;
            imageGroup = groupStack.empty() ? -1 : groupStack.back();
            image.head.flags = imageGroup >= 0 ? groups[size_t(imageGroup)].flags : 0;
            // An ending mark in the first place means an empty list: -1 for the delays, 255 for
            // the frame map.
            image.head.delays[0] = -1;
            image.head.frameMap[0] = 255;
        } else if (name == "part" && depth >= 2 && frames[depth - 1].Name() == "image" && inImage) {
            // For a refused part inPart stays false, so its rect_ attributes reach the image
            // branch, which ignores those names.
            if (int(image.parts.size()) >= CTextureDeclarations::kMaxParts) {
                Error("Too many parts in image \"%s\"%s", image.head.name.c_str());
                return;
            }
            image.parts.emplace_back();
            inPart = true;
        }
    }

    // Numbers separated by commas or spaces; false when more than fit.
    static bool ParseList(const std::string& text, std::vector<int>& out) {
        out.clear();
        const char* p = text.c_str();
        while (*p) {
            while (*p == ',' || *p == ' ') ++p;
            if (!*p) break;
            // Tested before the push, so exactly kMaxFrames numbers are accepted and one more
            // fails the whole list.
            if (out.size() >= size_t(kMaxFrames)) return false;
            // atoi reads the leading digits and the rest of the token is skipped: "10, 20ms 30"
            // gives 10, 20, 30, and a token without a number gives 0.
            out.push_back(std::atoi(p));
            while (*p && *p != ',' && *p != ' ') ++p;
        }
        return true;
    }

    // Sends the value to the innermost open record. The order of the tests matters: the group
    // stays current while its images and their parts are open, so it comes last, or an image's id
    // would rename the group. Unknown attribute names are ignored.
    void Attribute(std::string_view name, const std::string& value) {
        if (currentSurface >= 0) {
            SurfaceRecord& s = surfaces[size_t(currentSurface)];
            if (name == "path") {
                if (value.size() >= CPathString::kCapacity || !kw::core::CGamePack::IsSafePath(value)) {
                    Error("Bad surface path: \"%s\"%s", value.c_str());
                    return;
                }
                s.path = value;
                s.path.ComputeHash();
                // 1 is the format unless the path is a container whose header can be read and
                // names another.
                s.format = 1;
                uint8_t format = 0;
                if (pvrimagecontainer::IsContainerPath(value.c_str()) &&
                    pvrimagecontainer::GetInfo(value.c_str(), nullptr, nullptr, &format))
                    s.format = format;
            } else if (name == "width") {
                // The declared size counts for images with explicit parts, whose pixels are
                // divided by it. For an image without them CompleteImage replaces it with the size
                // read from the file.
                s.width = uint16_t(std::atoi(value.c_str()));
            } else if (name == "height") {
                s.height = uint16_t(std::atoi(value.c_str()));
            }
        } else if (inPart) {
            PartRect& p = image.parts.back();
            int16_t v = int16_t(std::atoi(value.c_str()));
            if (name == "rect_x") p.x = v;
            else if (name == "rect_y") p.y = v;
            else if (name == "rect_w") p.w = v;
            else if (name == "rect_h") p.h = v;
        } else if (inImage) {
            ImageDeclaration& d = image.head;
            if (name == "id") {
                if (value.size() >= CFixedString::kCapacity) {
                    Error("Image name too long: \"%s\"%s", value.c_str());
                    image.valid = false;
                    return;
                }
                d.name = value;
                d.name.ComputeHash();
            } else if (name == "anim_type") {
                // The position plus one is stored as the animation type, so this order must follow
                // the Anim values. The first keyword that accepts the value wins; with no match
                // the type stays as it was.
                static const char* const kTypes[] = {"once", "loop", "pingpong", "backward loop", "backward pingpong"};
                for (int i = 0; i < 5; ++i)
                    if (kw::core::AbbreviatesKeyword(value, kTypes[i])) {
                        d.animType = uint32_t(i + 1);
                        break;
                    }
            } else if (name == "cols") {
                d.columns = uint8_t(std::atoi(value.c_str()));
            } else if (name == "rows") {
                d.rows = uint8_t(std::atoi(value.c_str()));
            } else if (name == "frame_map" || name == "frame_delay") {
                std::vector<int> values;
                // A list that is too long is dropped whole, and the previous contents stay.
                if (!ParseList(value, values)) {
                    Error("Too many values in %s of image \"%s\"", std::string(name).c_str(), d.name.c_str());
                    return;
                }
                bool map = name == "frame_map";
                for (size_t i = 0; i < values.size(); ++i) {
                    if (map) d.frameMap[i] = uint8_t(values[i]);
                    else d.delays[i] = int16_t(values[i]);
                }
                // Ends the list behind its last value: "100,50" is stored as 100, 50, -1. A full
                // list has no room for the mark, so readers must also stop at kMaxFrames.
                if (values.size() < size_t(kMaxFrames)) {
                    if (map) d.frameMap[values.size()] = 255;
                    else d.delays[values.size()] = -1;
                }
                (map ? image.mapCount : image.delayCount) = int(values.size());
            } else if (name == "path") {
                image.pathGiven = true;
                // Stays -1 for a path that no surface declared; CompleteImage reports that and
                // drops the image.
                image.surface = FindSurface(value);
            }
        } else if (currentGroup >= 0) {
            GroupRecord& g = groups[size_t(currentGroup)];
            if (name == "id") {
                if (value.size() >= CFixedString::kCapacity) {
                    Error("Group id too long: \"%s\"%s", value.c_str());
                    return;
                }
                g.id = value;
                g.id.ComputeHash();
            } else if (name == "flags") {
                // A substring test, so the word may stand among others. The attribute replaces the
                // flags rather than adding to them.
                g.flags = value.find("load_on_demand") != std::string::npos ? kGroupLoadOnDemand : 0;
            }
        }
    }

    void EndElement(std::string_view name) {
        if (name == "surfaces") {
            // Sorted once, when the element closes. From here on a surface's index is final and
            // images may keep it.
            std::stable_sort(surfaces.begin(), surfaces.end(), [](const SurfaceRecord& a, const SurfaceRecord& b) {
                return a.path.CompareString(b.path) < 0;
            });
            surfacesSorted = true;
        } else if (name == "surface") {
            currentSurface = -1;
        } else if (name == "part") {
            inPart = false;
        } else if (name == "group") {
            // Returns to the enclosing group, so images that follow a nested group belong to the
            // outer one again.
            if (!groupStack.empty()) groupStack.pop_back();
            currentGroup = groupStack.empty() ? -1 : groupStack.back();
        } else if (name == "image" && inImage) {
            inImage = false;
            // Done at the closing tag because the parts and the attributes, in whatever order they
            // came, are all known only then.
            CompleteImage();
        }
    }

    // Turns the scratch image into UV parts, a delay for each frame and an explicit frame map, and
    // stores it under its name. Without explicit parts it also reads the picture's header and
    // updates the shared surface record.
    void CompleteImage() {
        ImageDeclaration& d = image.head;
        if (!image.valid) return;
        if (image.surface < 0) {
            Error("Image \"%s\" names no declared surface%s", d.name.c_str());
            return;
        }
        SurfaceRecord& surface = surfaces[size_t(image.surface)];
        // The first part alone decides for the whole image.
        bool explicitParts = !image.parts.empty() && image.parts[0].w != 0 && image.parts[0].h != 0;
        std::vector<UVRect> uvs;
        int W = 0, H = 0;
        uint16_t frameW = 0, frameH = 0;
        // Zero counts as 1 here, since both are used as divisors below.
        int cols = d.columns ? d.columns : 1, rows = d.rows ? d.rows : 1;
        if (explicitParts) {
            W = surface.width;
            H = surface.height;
            float fw = W ? float(W) : 1.0f, fh = H ? float(H) : 1.0f;
            // Pixels to fractions of the surface: x 32 and width 64 on a surface 256 wide give U
            // from 0.125 to 0.375. A surface size of 0 divides by 1 instead.
            for (const PartRect& p : image.parts)
                uvs.push_back({float(p.x) / fw, float(p.y) / fh, float(p.x + p.w) / fw, float(p.y + p.h) / fh});
            // The first part sets the image's size, even when later parts differ.
            frameW = uint16_t(image.parts[0].w);
            frameH = uint16_t(image.parts[0].h);
        } else {
            const char* path = surface.path.c_str();
            uint32_t w = 0, h = 0;
            uint8_t format = 1;
            bool ok;
            if (pvrimagecontainer::IsContainerPath(path)) {
                ok = pvrimagecontainer::GetInfo(path, &w, &h, &format);
            } else {
                int32_t iw = 0, ih = 0;
                ok = kw::misc::imagelib::ReadImageInfo(path, &iw, &ih);
                w = uint32_t(iw);
                h = uint32_t(ih);
            }
            // Not fatal: the image is kept with size 0, so it can still be found by name.
            if (!ok) {
                Error("Cannot load surface dimensions: \"%s\"%s", path);
                w = h = 0;
            }
            surface.width = uint16_t(w);
            surface.height = uint16_t(h);
            surface.format = format;
            // The marker is looked for anywhere in the path, and the result replaces the surface's
            // flags.
            surface.flags = std::strstr(path, "!nearest") ? kSurfaceNearest : 0;
            W = int(w);
            H = int(h);
            // Whole pixels only: a width of 100 in 3 columns gives frames of 33, and the last
            // column of pixels belongs to no frame.
            frameW = uint16_t(unsigned(W) / unsigned(cols));
            frameH = uint16_t(unsigned(H) / unsigned(rows));
        }

        std::vector<int16_t> delays;
        std::vector<uint8_t> map;
        if (d.columns * d.rows > 1 && d.animType != AnimNone) {
            int n = d.columns * d.rows;
            if (n > kMaxFrames) {
                Error("Image \"%s\" has more frames than fit%s", d.name.c_str());
                n = kMaxFrames;
            }
            int cw = W / cols, ch = H / rows;
            float fw = W ? float(W) : 1.0f, fh = H ? float(H) : 1.0f;
            int16_t last = 0;
            bool ended = false;
            for (int i = 0; i < n; ++i) {
                if (!explicitParts) {
                    // Frames run row by row. In 4 columns and 2 rows on 256 × 128, frame 5 is
                    // column 1, row 1: U 0.25 to 0.5, V 0.5 to 1.
                    int col = i % cols, row = i / cols;
                    uvs.push_back({float(col * cw) / fw, float(row * ch) / fh, float(col * cw + cw) / fw,
                                   float(row * ch + ch) / fh});
                }
                // When the given delays run out, the last one repeats: "100,50" over 4 frames
                // gives 100, 50, 50, 50. With none given, last is still 0 and so are all the
                // delays.
                if (!ended && d.delays[i] == -1) ended = true;
                if (!ended) last = d.delays[i];
                delays.push_back(last);
            }
            // A map written in the XML takes precedence over the one derived from the animation
            // type.
            if (d.frameMap[0] != 255) {
                for (int i = 0; i < kMaxFrames && d.frameMap[i] != 255; ++i) map.push_back(d.frameMap[i]);
            } else if (n <= 2 || d.animType == AnimOnce || d.animType == AnimLoop) {
                // Two frames play forwards whatever the type.
                for (int i = 0; i < n; ++i) map.push_back(uint8_t(i));
            } else if (d.animType == AnimBackwardLoop) {
                for (int i = n - 1; i >= 0; --i) map.push_back(uint8_t(i));
            } else if (d.animType == AnimPingPong) {
                for (int i = 0; i < n; ++i) map.push_back(uint8_t(i));
                // The way back leaves out both ends, so neither is shown twice in a row when the
                // cycle repeats: 4 frames give 0 1 2 3 2 1.
                for (int i = n - 2; i >= 1; --i) map.push_back(uint8_t(i));
            } else if (d.animType == AnimBackwardPingPong) {
                for (int i = n - 1; i >= 0; --i) map.push_back(uint8_t(i));
                // The mirror image: 4 frames give 3 2 1 0 1 2.
                for (int i = 1; i <= n - 2; ++i) map.push_back(uint8_t(i));
            } else {
                for (int i = 0; i < n; ++i) map.push_back(uint8_t(i));
            }
            // A ping-pong map has 2n - 2 entries, so it can outgrow the limit although the frames
            // themselves fit.
            if (map.size() > size_t(kMaxFrames)) {
                Error("Frame map of image \"%s\" is longer than fits%s", d.name.c_str());
                map.resize(kMaxFrames);
            }
            // LoadFromMemory rejects a map entry of kMaxFrames or more, so such a value becomes
            // frame 0 here.
            for (auto& m : map)
                if (m >= kMaxFrames) m = 0;
        } else {
            // A still image is one frame with delay 0, showing the whole surface unless parts were
            // given; given parts are all kept.
            if (!explicitParts) uvs.push_back({0, 0, 1, 1});
            delays.push_back(0);
            map.push_back(0);
        }
        if (uvs.size() > size_t(CTextureDeclarations::kMaxParts)) uvs.resize(CTextureDeclarations::kMaxParts);

        BuiltImage built;
        CopyImageDeclaration(&built.head, &d);
        // Flags come from the image's own group, not from the groups around it. The shared flag
        // marks a declaration that lives in the block, as LoadFromMemory does.
        built.head.flags = (imageGroup >= 0 ? groups[size_t(imageGroup)].flags : 0) | ImageDeclaration::kFlagShared;
        built.head.width = frameW;
        built.head.height = frameH;
        for (int i = 0; i < kMaxFrames; ++i) {
            built.head.delays[i] = i < int(delays.size()) ? delays[size_t(i)] : int16_t(0);
            built.head.frameMap[i] = i < int(map.size()) ? map[size_t(i)] : uint8_t(0);
        }
        // The same ending marks as in the parsed lists, put in only where the array has room.
        if (delays.size() < size_t(kMaxFrames)) built.head.delays[delays.size()] = -1;
        if (map.size() < size_t(kMaxFrames)) built.head.frameMap[map.size()] = 255;
        built.head.frameCount = uint8_t(delays.size());
        built.head.frameMapLength = uint8_t(map.size());
        int32_t total = 0;
        // Summed over the map, not the frames, so one full cycle is counted: 4 frames of 10 in
        // ping-pong have 6 map entries and give 60. An entry beyond the delays counts with the
        // delay of frame 0.
        for (uint8_t m : map) total += delays[m < delays.size() ? m : 0];
        built.head.totalDuration = uint16_t(total);
        built.head.partCount = uint16_t(uvs.size());
        built.parts = std::move(uvs);
        built.surface = image.surface;
        built.group = imageGroup;
        // A later image with the same id replaces the earlier one, which keeps the index free of
        // duplicates.
        images[d.name.str()] = std::move(built);
    }

    // Lays the records out as the compiled file holds them.
    uint8_t* Assemble(size_t& size) {
        // Two passes: the sizes are added up first, then one block of that size is filled. The
        // caller gets ownership of the block, or null when it is too large or cannot be allocated.
        uint32_t s = uint32_t(surfaces.size()), g = uint32_t(groups.size()), n = uint32_t(images.size());
        uint64_t total = IndexStart(s, g) + uint64_t(n) * sizeof(ImageIndexEntry);
        for (auto& [name, im] : images) total += ImageDeclaration::ByteSize(uint32_t(im.parts.size()));
        if (total > CTextureDeclarations::kBuildBufferSize) {
            Error("Texture declarations do not fit the build buffer%s%s");
            return nullptr;
        }
        uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size_t(total)));
        if (!block) return nullptr;
        uint32_t header[4] = {kTextureDeclMagic, s, g, n};
        std::memcpy(block, header, sizeof header);
        // Index to offset; -1 becomes 0, the stored form of no group.
        auto groupOffset = [&](int gi) { return gi < 0 ? 0u : GroupsStart(s) + uint32_t(sizeof(GroupRecord)) * uint32_t(gi); };
        auto* sr = reinterpret_cast<SurfaceRecord*>(block + kTextureDeclHeaderSize);
        for (uint32_t i = 0; i < s; ++i) new (sr + i) SurfaceRecord(surfaces[i]);
        auto* gr = reinterpret_cast<GroupRecord*>(block + GroupsStart(s));
        for (uint32_t i = 0; i < g; ++i) {
            GroupRecord* rec = new (gr + i) GroupRecord(groups[i]);
            rec->parentOffset = groupOffset(groupParents[i]);
        }
        auto* index = reinterpret_cast<ImageIndexEntry*>(block + IndexStart(s, g));
        // Declarations start right behind the index and follow one another without gaps, in the
        // same order as the index.
        uint32_t end = IndexStart(s, g) + n * uint32_t(sizeof(ImageIndexEntry));
        uint32_t i = 0;
        // The map's order puts the index in the name order that FindImage needs.
        for (auto& [name, im] : images) {
            auto* decl = new (block + end) ImageDeclaration();
            CopyImageDeclaration(decl, &im.head);
            decl->groupOffset = groupOffset(im.group);
            // The index is never negative here, because CompleteImage drops images without a
            // surface.
            decl->surfaceOffset = kTextureDeclHeaderSize + uint32_t(sizeof(SurfaceRecord)) * uint32_t(im.surface);
            std::memcpy(decl->GetParts(), im.parts.data(), im.parts.size() * sizeof(UVRect));
            ImageIndexEntry* e = new (index + i) ImageIndexEntry();
            e->name.Copy(im.head.name);
            e->declOffset = end;
            e->groupOffset = decl->groupOffset;
            end += uint32_t(ImageDeclaration::ByteSize(uint32_t(im.parts.size())));
            ++i;
        }
        size = size_t(total);
        return block;
    }
};

namespace {
void OnStart(void* user, kw::core::XmlParseFrame* frames, int depth) {
    static_cast<DeclBuilder*>(user)->StartElement(frames, depth);
}
void OnAttribute(void* user, kw::core::XmlParseFrame*, int, const kw::core::XmlSlice* name,
                 const kw::core::XmlSlice* value, bool) {
    auto* b = static_cast<DeclBuilder*>(user);
    // Only this attribute is skipped; parsing goes on with the element's other attributes.
    if (value->length > CTextureDeclarations::kMaxAttributeLength) {
        std::string n(name->View());
        DeclBuilder::Error("Attribute value too long: %s%s", n.c_str());
        return;
    }
    b->Attribute(name->View(), std::string(value->View()));
}
void OnEnd(void* user, kw::core::XmlParseFrame* frames, int depth) {
    static_cast<DeclBuilder*>(user)->EndElement(frames[depth].Name());
}
}  // namespace

// Builds the table from XML in memory; the text stays the caller's. A text that is too long or
// cannot be parsed leaves the table empty, while an error in a single element is logged and the
// build goes on.
bool CTextureDeclarations::BuildFromXmlText(const char* text, size_t length) {
    Free();
    if (!text) return false;
    if (length > kBuildBufferSize) {
        DeclBuilder::Error("Texture declarations do not fit the build buffer%s%s");
        return false;
    }
    DeclBuilder builder;
    if (!kw::core::SaxParseXml(text, length, &builder, OnStart, OnAttribute, nullptr, OnEnd, nullptr)) {
        DeclBuilder::Error("Cannot parse the texture declarations%s%s");
        return false;
    }
    size_t size = 0;
    uint8_t* block = builder.Assemble(size);
    if (!block) return false;
    // The true marks the table as built from XML, which lets SaveBindump write it.
    Adopt(block, size, true);
    return true;
}

bool CTextureDeclarations::BuildFromXml(const char* path) {
    Free();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = path ? pack.LoadFile(path, &size) : nullptr;
    if (!data) return false;
    // The table is copied into its own block during the build, so the file's buffer is released
    // right after.
    bool ok = BuildFromXmlText(reinterpret_cast<const char*>(data), size);
    pack.FreeFile(data);
    return ok;
}

}  // namespace kw::graphics
