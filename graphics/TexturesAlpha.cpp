/*
 * Answers whether a pixel of a named image is opaque, from run-length coded masks, and also builds
 * the file that holds them. LoadFromMemory checks the whole table and publishes it only at the
 * end; Find then searches it by name, and IsOpaqueByName walks the runs of the entry found. Write
 * produces the same layout from raw masks, and BuildFromDeclarations feeds it from the images'
 * pictures. Reader and writer must agree on ascending names, entry size, run coding and pixel
 * order.
 */
#include "graphics/TexturesAlpha.h"

#include "core/ByteReader.h"
#include "core/CompiledImage.h"
#include "core/GamePack.h"
#include "core/Log.h"
#include "graphics/DrawableImage.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"

#include <cstring>

#include <algorithm>

namespace kw::graphics {

using kw::core::CByteReader;
using kw::core::CFixedString;

namespace {
constexpr const char* kCategory = "textures_alpha";
void LogCorrupted(uint32_t magic) {
    kw::core::LogCorruptedImage(kCategory, "Textures alpha", CTexturesAlpha::kVersion, magic >> 24);
}
}  // namespace

CTexturesAlpha& CTexturesAlpha::Instance() {
    static auto* instance = [] {
        auto* a = new CTexturesAlpha();
        // The result is dropped: without a readable file the instance stays empty, and IsLoaded
        // tells callers so.
        a->Load();
        return a;
    }();
    return *instance;
}

void CTexturesAlpha::Free() {
    m_Loaded = false;
    m_Entries.clear();
    m_Runs.clear();
}

bool CTexturesAlpha::Load(const char* path) {
    Free();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = path ? pack.LoadFile(path, &size) : nullptr;
    if (!data) return false;
    bool ok = LoadFromMemory(data, size);
    // The buffer can go at once, since the entries and runs are copied out of it.
    pack.FreeFile(data);
    return ok;
}

bool CTexturesAlpha::LoadFromMemory(const uint8_t* data, size_t size) {
    Free();
    CByteReader r(data, size);
    uint32_t magic = r.ReadU32();
    uint32_t count = r.ReadU32();
    // The table must fit in the data before count is used to size a vector. The product is taken
    // in 64 bits so a large count can't wrap.
    if (!r.Ok() || magic != kMagic || !r.InBounds(8, uint64_t(count) * kEntrySize)) {
        LogCorrupted(magic);
        return false;
    }
    std::vector<Entry> entries(count);
    std::vector<uint16_t> runs;
    for (uint32_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        r.ReadFixedString(e.name);
        e.width = r.ReadU16();
        e.height = r.ReadU16();
        uint32_t offset = r.ReadU32();
        uint32_t length = r.ReadU32();
        e.uniform = r.ReadU8() != 0;
        e.uniformValue = r.ReadU8() == 1;
        e.order = r.ReadU8();
        r.Skip(1);
        // Strictly ascending names are what Find's binary search depends on, and they rule out
        // duplicates.
        bool sorted = i == 0 || entries[i - 1].name.CompareString(e.name) < 0;
        // A uniform entry stores no runs, so its offset and length aren't checked. Otherwise the
        // length must be even, at two bytes a run.
        bool runsOk = e.uniform || (length % 2 == 0 && r.InBounds(offset, length));
        if (!r.Ok() || !sorted || !runsOk) {
            LogCorrupted(magic);
            return false;
        }
        if (e.uniform) continue;
        CByteReader rr = r.Sub(offset, length);
        // Replaces the file offset by an index into the shared run vector: if the first entry has
        // 6 bytes, which is 3 runs, the next one starts at 3.
        e.runsOffset = uint32_t(runs.size());
        e.runCount = length / 2;
        for (uint32_t k = 0; k < e.runCount; ++k) runs.push_back(rr.ReadU16());
    }
    m_Entries = std::move(entries);
    m_Runs = std::move(runs);
    m_Loaded = true;
    return true;
}

const CTexturesAlpha::Entry* CTexturesAlpha::Find(const CFixedString& name) const {
    int n = int(m_Entries.size());
    if (n == 0) return nullptr;
    CFixedString key(name);
    if (!key.GetCachedHash()) key.ComputeHash();
    int lo = 0, hi = n - 1;
    // With one entry the loop is skipped and the test after it decides.
    if (n > 1) {
        while (hi >= lo) {
            int mid = (lo + hi) / 2;
            if (m_Entries[size_t(mid)].name.EqualsNoCache(key)) return &m_Entries[size_t(mid)];
            if (m_Entries[size_t(mid)].name.CompareString(key) > 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }
    if (lo >= 0 && lo < n && m_Entries[size_t(lo)].name.EqualsNoCache(key)) return &m_Entries[size_t(lo)];
    return nullptr;
}

bool CTexturesAlpha::IsOpaqueByName(const CFixedString& name, int x, int y) const {
    const Entry* e = m_Loaded ? Find(name) : nullptr;
    if (!e) return false;
    if (e->uniform) return e->uniformValue;
    uint32_t ux = uint32_t(x), uy = uint32_t(y);
    // Position in storage order: at width 10 and height 8, pixel (3, 2) is 3 + 2 * 10 = 23 by rows
    // and 2 + 3 * 8 = 26 by columns.
    uint32_t index = e->order == kOrderRows ? ux + uy * e->width : uy + ux * e->height;
    uint32_t end = 0;
    for (uint32_t k = 0; k < e->runCount; ++k) {
        // The low 15 bits are the length and the top bit is the value. For runs 0x0005, 0x8003,
        // index 6 lies past the first end at 5 and below the second at 8, so it is opaque.
        uint16_t run = m_Runs[e->runsOffset + k];
        uint32_t next = end + (run & 0x7FFFu);
        if (index < next) return (run & 0x8000u) != 0;
        end = next;
    }
    return false;
}

bool CTexturesAlpha::IsOpaqueByName(const char* name, int x, int y) const {
    size_t length = CFixedString::TextLength(name);
    if (length == 0 || length >= CFixedString::kCapacity) return false;
    return IsOpaqueByName(CFixedString(name), x, y);
}

bool CTexturesAlpha::IsOpaque(const CDrawableImage* image, int x, int y) const {
    if (!image || !image->GetDeclaration()) return false;
    return IsOpaqueByName(image->GetDeclaration()->name, x, y);
}

bool CTexturesAlpha::Write(std::vector<MaskSource> masks, std::string& out) {
    // The loader refuses names out of order. Sorting also puts equal names side by side for the
    // duplicate test.
    std::sort(masks.begin(), masks.end(), [](const MaskSource& a, const MaskSource& b) { return a.name < b.name; });
    for (size_t i = 0; i < masks.size(); ++i) {
        if (masks[i].name.empty() || masks[i].name.size() >= CFixedString::kCapacity) return false;
        if (i > 0 && masks[i - 1].name == masks[i].name) return false;
        if (masks[i].opaque.size() != size_t(masks[i].width) * masks[i].height) return false;
    }
    // Runs of each mask, up to 0x7FFF pixels each.
    std::vector<std::vector<uint16_t>> runs(masks.size());
    // -1 for a mask that isn't uniform, else its single value, 0 or 1.
    std::vector<int> uniform(masks.size(), -1);
    for (size_t i = 0; i < masks.size(); ++i) {
        const auto& px = masks[i].opaque;
        bool allSame = !px.empty() && std::all_of(px.begin(), px.end(), [&](uint8_t v) { return (v != 0) == (px[0] != 0); });
        if (allSame) {
            uniform[i] = px[0] != 0;
            continue;
        }
        size_t k = 0;
        // A longer stretch is split: 40000 opaque pixels become 32767 and 7233, coded 0xFFFF and
        // 0x9C41.
        while (k < px.size()) {
            bool value = px[k] != 0;
            size_t n = 0;
            while (k < px.size() && (px[k] != 0) == value && n < 0x7FFF) ++k, ++n;
            runs[i].push_back(uint16_t(n | (value ? 0x8000u : 0)));
        }
    }
    kw::core::CByteWriter w;
    w.WriteU32(kMagic);
    w.WriteU32(uint32_t(masks.size()));
    // Run data starts behind the table, at 8 + 2 * 112 = 232 for two masks.
    uint64_t offset = 8 + uint64_t(masks.size()) * kEntrySize;
    for (size_t i = 0; i < masks.size(); ++i) {
        uint64_t length = runs[i].size() * 2;
        if (offset + length > 0xFFFFFFFFu) return false;
        w.WriteFixedString(CFixedString(masks[i].name));
        w.WriteU16(masks[i].width);
        w.WriteU16(masks[i].height);
        w.WriteU32(uniform[i] >= 0 ? 0 : uint32_t(offset));
        w.WriteU32(uint32_t(length));
        w.WriteU8(uniform[i] >= 0 ? 1 : 0);
        w.WriteU8(uniform[i] == 1 ? 1 : 0);
        w.WriteU8(masks[i].order);
        w.WriteU8(0);
        offset += length;
    }
    // Same order as the offsets were handed out above; uniform masks add nothing.
    for (auto& r : runs)
        for (uint16_t v : r) w.WriteU16(v);
    out = std::move(w.Buffer());
    return true;
}

bool CTexturesAlpha::BuildFromDeclarations(const CTextureDeclarations& decls, std::string& out) {
    std::vector<MaskSource> masks;
    for (uint32_t i = 0; i < decls.GetImageCount(); ++i) {
        const ImageIndexEntry& e = decls.GetImageIndex()[i];
        const ImageDeclaration* d = decls.GetDeclaration(&e);
        const SurfaceRecord* s = d ? decls.GetSurfaceAt(d->surfaceOffset) : nullptr;
        if (!d || !s) continue;
        MaskSource m;
        m.name = d->name.str();
        m.width = d->width;
        m.height = d->height;
        m.order = m.name.rfind("obj_", 0) == 0 ? 0 : kOrderRows;
        m.opaque.assign(size_t(m.width) * m.height, 1);
        kw::misc::imagelib::DecodedImage picture;
        const bool png = std::strstr(s->path.c_str(), ".png") != nullptr;
        // The part count is tested before decoding because the first part is read below.
        const bool decoded = png && d->partCount > 0 && kw::misc::imagelib::DecodeImageFile(s->path.c_str(), &picture);
        // A picture made elsewhere in the pipeline (the baked font textures)
        // is not here to read: it gets no mask rather than a wrong one.
        if (png && !decoded) continue;
        if (decoded) {
            const UVRect& uv = d->GetParts()[0];
            int x0 = int(float(picture.width) * uv.U0), y0 = int(float(picture.height) * uv.V0);
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) {
                    int px = x0 + x, py = y0 + y;
                    // Pixels of the part that fall outside the picture count as transparent;
                    // inside it, any alpha above 0 is opaque.
                    bool opaque = px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
                                  (picture.pixels[size_t(py) * size_t(picture.width) + size_t(px)] >> 24) != 0;
                    // Must match the index worked out in IsOpaqueByName.
                    size_t index = m.order == kOrderRows ? size_t(x) + size_t(y) * m.width
                                                         : size_t(y) + size_t(x) * m.height;
                    m.opaque[index] = opaque;
                }
        }
        masks.push_back(std::move(m));
    }
    return Write(std::move(masks), out);
}

}  // namespace kw::graphics
