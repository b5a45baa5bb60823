/*
 * Converts particle declarations between XML, in-memory records and a binary image, and finds them
 * by id. The image is an eight-byte header followed by records of one fixed size, which the write
 * and read functions traverse in the same field order. XML callbacks append records to a list,
 * which AdoptBuilt sorts, serialises and takes over. The sort is essential: ReadParticlesImage
 * refuses records out of order, and Find searches by halving. Load uses the bindump if the pack
 * has one and otherwise builds from XML.
 */
#include "anim/particles/ParticleDeclarations.h"

#include "core/ByteReader.h"
#include "core/CompiledImage.h"
#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/IntegerText.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/XmlParser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kw::misc::anim {

using kw::core::CByteReader;
using kw::core::CByteWriter;
using kw::core::CLog;

namespace {

// Each channel takes 16 bits, eight bytes per colour. The cast keeps the sign pattern: -1 is
// stored as 0xFFFF, and ReadColor gets -1 back before it clamps.
void WriteColor(CByteWriter& w, const CColor& c) {
    w.WriteU16(uint16_t(c.R));
    w.WriteU16(uint16_t(c.G));
    w.WriteU16(uint16_t(c.B));
    w.WriteU16(uint16_t(c.A));
}
CColor ReadColor(CByteReader& r) {
    // Separate declarators are evaluated left to right. Placed directly in the FromRgba call, the
    // reads could run in any order and swap channels.
    int16_t red = r.ReadI16(), green = r.ReadI16(), blue = r.ReadI16(), alpha = r.ReadI16();
    return CColor::FromRgba(red, green, blue, alpha).Clamp();
}
// Five floats, 20 bytes, in the order ReadCurve expects.
void WriteCurve(CByteWriter& w, const ParticleCurve& c) {
    w.WriteF32(c.start), w.WriteF32(c.middle), w.WriteF32(c.end), w.WriteF32(c.spread), w.WriteF32(c.random);
}
ParticleCurve ReadCurve(CByteReader& r) {
    ParticleCurve c;
    c.start = r.ReadF32(), c.middle = r.ReadF32(), c.end = r.ReadF32(), c.spread = r.ReadF32(),
    c.random = r.ReadF32();
    return c;
}

}  // namespace

// Appends one record to `out`. The sequence of writes is the file format: a field added, removed
// or moved here needs the same change in ReadParticlesImage, and the record must still take
// exactly kParticleRecordSize bytes, by which the reader divides.
void WriteParticleDeclaration(const ParticleDeclaration& d, std::string& out) {
    CByteWriter w;
    w.WriteFixedString(d.id);
    w.WriteF32(d.pos.X), w.WriteF32(d.pos.Y);
    // Within each pair the maximum comes before the minimum; the reader's list has the same order.
    for (float f : {d.direction, d.spread, d.startSpeedMax, d.startSpeedMin, d.radAccMax, d.radAccMin, d.tangAccMax,
                    d.tangAccMin, d.gravMax, d.gravMin, d.windMax, d.windMin, d.lifeTimeMax, d.lifeTimeMin})
        w.WriteF32(f);
    w.WriteI32(d.maxLifeParticles);
    w.WriteF32(d.emission);
    w.WriteF32(d.reserved);
    w.WriteF32(d.systemLifeTime);
    w.WriteU32(d.flags);
    w.WriteF32(d.windDirection);
    w.WriteI32(d.emitterType);
    w.WriteF32(d.emitterSize.X), w.WriteF32(d.emitterSize.Y);
    w.WriteF32(d.emitterAngle);
    WriteCurve(w, d.spin);
    WriteCurve(w, d.size);
    for (const CColor* c : {&d.startColor, &d.midColor, &d.endColor, &d.varColor, &d.baseVarColor}) WriteColor(w, *c);
    w.WriteF32(d.windVector.X), w.WriteF32(d.windVector.Y);
    w.WriteFixedString(d.texId);
    out += w.Buffer();
}

// Doesn't sort, so the caller must pass records already ordered by id or the reader will refuse
// the result. Three records give 8 + 3 * kParticleRecordSize bytes.
std::string WriteParticlesImage(const std::vector<ParticleDeclaration>& records) {
    CByteWriter w;
    w.WriteU32(kParticlesMagic);
    w.WriteU32(uint32_t(records.size()));
    std::string out = std::move(w.Buffer());
    for (const ParticleDeclaration& d : records) WriteParticleDeclaration(d, out);
    return out;
}

// On failure `out` is left empty and `error`, if given, says why. The version is stored before any
// check, so a caller can report it for a refused image too.
bool ReadParticlesImage(const uint8_t* data, size_t size, std::vector<ParticleDeclaration>& out, int* version,
                        std::string* error) {
    out.clear();
    CByteReader r(data, size);
    uint32_t magic = r.ReadU32();
    uint32_t count = r.ReadU32();
    // The version sits in the top byte of the magic: 0x05000000 would give 5. Comparing the whole
    // magic below therefore also rejects other versions.
    if (version) *version = int(magic >> 24);
    auto fail = [&](const char* what) {
        if (error) *error = what;
        out.clear();
        return false;
    };
    // The Ok test has to precede the size test: for an image shorter than the header, size - 8
    // would wrap around to a huge number.
    if (!r.Ok() || magic != kParticlesMagic) return fail("wrong magic or version");
    // Checked before the resize so that a wrong count can't request memory out of proportion to
    // the data. The division rounds down, so leftover bytes shorter than one record are tolerated.
    if ((size - 8) / kParticleRecordSize != count) return fail("size does not match the count");
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ParticleDeclaration& d = out[i];
        r.ReadFixedString(d.id);
        d.pos.X = r.ReadF32(), d.pos.Y = r.ReadF32();
        for (float* f : {&d.direction, &d.spread, &d.startSpeedMax, &d.startSpeedMin, &d.radAccMax, &d.radAccMin,
                         &d.tangAccMax, &d.tangAccMin, &d.gravMax, &d.gravMin, &d.windMax, &d.windMin,
                         &d.lifeTimeMax, &d.lifeTimeMin})
            *f = r.ReadF32();
        d.maxLifeParticles = r.ReadI32();
        d.emission = r.ReadF32();
        d.reserved = r.ReadF32();
        d.systemLifeTime = r.ReadF32();
        d.flags = r.ReadU32();
        d.windDirection = r.ReadF32();
        d.emitterType = r.ReadI32();
        d.emitterSize.X = r.ReadF32(), d.emitterSize.Y = r.ReadF32();
        d.emitterAngle = r.ReadF32();
        d.spin = ReadCurve(r);
        d.size = ReadCurve(r);
        for (CColor* c : {&d.startColor, &d.midColor, &d.endColor, &d.varColor, &d.baseVarColor}) *c = ReadColor(r);
        d.windVector.X = r.ReadF32(), d.windVector.Y = r.ReadF32();
        r.ReadFixedString(d.texId);
        // One check after all reads of the record is enough, because a failure discards everything
        // read so far.
        if (!r.Ok()) return fail("bad record");
        // Only a descending pair is refused; equal neighbouring ids pass.
        if (i > 0 && out[i - 1].id.Compare(d.id) > 0) return fail("records not sorted by id");
    }
    return true;
}

CParticleDeclarations& CParticleDeclarations::Instance() {
    static CParticleDeclarations* instance = new CParticleDeclarations();
    return *instance;
}

void CParticleDeclarations::Clear() {
    m_Image.clear();
    m_Records.clear();
    m_Built = false;
}

namespace {

// `current` points at the last record of the list. It stays valid because only OnElementStart
// grows the list, and it takes the pointer anew each time.
struct ParseContext {
    std::vector<ParticleDeclaration>* list;
    ParticleDeclaration* current = nullptr;
};

// Reads up to `count` numbers separated by white space and stops at the first text that isn't one.
// Callers fill `out` with the present values first, so "1 2" for a curve changes start and middle
// and keeps the other three.
void ReadFloats(const char* text, float* out, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        float f = std::strtof(p, &end);
        if (end == p) return;
        out[i] = f;
        p = end;
    }
}

// A tag other than "particle" clears `current`, so its attributes aren't written to the preceding
// record. This also makes an end callback unnecessary. Depth isn't checked, so particles count at
// any nesting level.
void OnElementStart(void* user, kw::core::XmlParseFrame* frames, int depth) {
    auto* ctx = static_cast<ParseContext*>(user);
    if (frames[depth].Name() == "particle") {
        ctx->list->emplace_back();
        ctx->current = &ctx->list->back();
    } else {
        ctx->current = nullptr;
    }
}

void OnAttribute(void* user, kw::core::XmlParseFrame*, int, const kw::core::XmlSlice* name,
                 const kw::core::XmlSlice* value, bool) {
    auto* ctx = static_cast<ParseContext*>(user);
    ParticleDeclaration* d = ctx->current;
    if (!d) return;
    std::string_view key = name->View();
    // The number parsers below need zero-terminated text, hence the copy.
    std::string v(value->View());
    if (v.size() > 255) {
        CLog::Instance().Print("particle", kw::core::kLogWarning, "value of '%.*s' longer than 255 characters, cut", int(key.size()),
                               key.data());
        v.resize(255);
    }
    const char* s = v.c_str();
    // Only warns about the length; the cut itself is left to the assignment. The hash is computed
    // after the new text is in place.
    auto setName = [&](CFixedString& dst) {
        if (v.size() > 87) CLog::Instance().Print("particle", kw::core::kLogWarning, "name '%s' longer than 87 characters, cut", s);
        dst = s;
        dst.ComputeHash();
    };
    // Parallel to floatKeys: index 8 is gravMax here and "grav_max" there. A new scalar must be
    // inserted at the same position in both. This array is rebuilt per call because it points into
    // the current record, while the keys are static.
    float* floats[] = {&d->direction, &d->spread, &d->startSpeedMax, &d->startSpeedMin, &d->radAccMax,
                       &d->radAccMin, &d->tangAccMax, &d->tangAccMin, &d->gravMax, &d->gravMin,
                       &d->windMax, &d->windMin, &d->lifeTimeMax, &d->lifeTimeMin, &d->emission,
                       &d->systemLifeTime, &d->windDirection, &d->emitterAngle};
    static const char* const floatKeys[] = {
        "direction", "spread", "start_speed_max", "start_speed_min", "rad_acc_max", "rad_acc_min",
        "tang_acc_max", "tang_acc_min", "grav_max", "grav_min", "wind_max", "wind_min",
        "life_time_max", "life_time_min", "emission", "system_life_time", "wind_direction", "emiter_angle"};
    // Keys are matched exactly as spelled, "emiter_size" included, so changing a spelling here
    // means changing the XML files too.
    if (key == "id") setName(d->id);
    else if (key == "tex_id") setName(d->texId);
    else if (key == "pos") {
        float f[2] = {d->pos.X, d->pos.Y};
        ReadFloats(s, f, 2);
        d->pos = {f[0], f[1]};
    } else if (key == "emiter_size") {
        float f[2] = {d->emitterSize.X, d->emitterSize.Y};
        ReadFloats(s, f, 2);
        d->emitterSize = {f[0], f[1]};
    } else if (key == "spin" || key == "size") {
        // Both curves share one path; the reference picks the one to update, and its present
        // values are the defaults for a short list.
        ParticleCurve& c = key == "spin" ? d->spin : d->size;
        float f[5] = {c.start, c.middle, c.end, c.spread, c.random};
        ReadFloats(s, f, 5);
        c.Set(f[0], f[1], f[2], f[3], f[4]);
    } else if (key == "emiter_type") d->emitterType = kw::core::ReadSaturatedInt32(s);
    else if (key == "flags") d->flags = kw::core::ReadSaturatedBits32(s);
    else if (key == "max_life_particles") d->maxLifeParticles = kw::core::ReadSaturatedInt32(s);
    else if (key == "start_color") d->startColor = CColor::FromArgb(kw::core::ReadSaturatedBits32(s));
    else if (key == "mid_color") d->midColor = CColor::FromArgb(kw::core::ReadSaturatedBits32(s));
    else if (key == "end_color") d->endColor = CColor::FromArgb(kw::core::ReadSaturatedBits32(s));
    else if (key == "var_color") d->varColor = CColor::FromArgb(kw::core::ReadSaturatedBits32(s));
    else if (key == "base_var_color") d->baseVarColor = CColor::FromArgb(kw::core::ReadSaturatedBits32(s));
    else {
        // Reached for keys not handled above; one that isn't in the table either is ignored
        // without a message. atof returns 0 for text that isn't a number, so such a value
        // overwrites the default, unlike in the list fields.
        for (size_t i = 0; i < std::size(floatKeys); ++i)
            if (key == floatKeys[i]) {
                *floats[i] = static_cast<float>(std::atof(s));
                return;
            }
    }
}

// Must use the same Compare as Find and the order check in ReadParticlesImage. Equal ids give
// false both ways, as std::sort requires.
bool DeclarationLess(const ParticleDeclaration& a, const ParticleDeclaration& b) { return a.id.Compare(b.id) < 0; }

}  // namespace

// Appends to `list` without clearing it, which lets several files be gathered into one list.
void CParticleDeclarations::ParseXml(const char* text, size_t length, std::vector<ParticleDeclaration>& list) {
    ParseContext ctx{&list};
    kw::core::SaxParseXml(text, length, &ctx, OnElementStart, OnAttribute, nullptr, nullptr, nullptr);
}

// False means the file couldn't be mapped, and `list` is then unchanged. Load uses that to choose
// its fallback, while BuildFromXmlFiles simply goes on to the next path.
bool CParticleDeclarations::LoadXmlFile(const std::string& path, std::vector<ParticleDeclaration>& list) {
    uint32_t size = 0;
    const void* data = kw::core::MapFile(path.c_str(), &size);
    if (!data) return false;
    ParseXml(static_cast<const char*>(data), size, list);
    kw::core::UnmapFile(data);
    return true;
}

// The image has to be written after the sort and before the move, which takes the contents of
// `records` from the caller. Duplicate ids are all kept, and std::sort doesn't preserve their
// relative order.
void CParticleDeclarations::AdoptBuilt(std::vector<ParticleDeclaration>& records) {
    std::sort(records.begin(), records.end(), DeclarationLess);
    m_Image = WriteParticlesImage(records);
    m_Records = std::move(records);
    m_Built = true;
}

void CParticleDeclarations::BuildFromXmlFiles(const std::vector<std::string>& paths) {
    Clear();
    std::vector<ParticleDeclaration> list;
    for (const std::string& p : paths) LoadXmlFile(p, list);
    AdoptBuilt(list);
}

void CParticleDeclarations::BuildFromXmlText(const char* text, size_t length) {
    Clear();
    std::vector<ParticleDeclaration> list;
    ParseXml(text, length, list);
    AdoptBuilt(list);
}

// m_Built stays false from Clear, so Save refuses data that came from an image. After a refusal
// the table is empty, not the former one.
bool CParticleDeclarations::LoadImage(const uint8_t* data, size_t size) {
    Clear();
    int version = 0;
    std::string error;
    std::vector<ParticleDeclaration> records;
    if (!ReadParticlesImage(data, size, records, &version, &error)) {
        kw::core::ReportRefusedImage("particle", "", "properties/particles.bindump", error.c_str(),
                                     int(kParticlesVersion), version);
        return false;
    }
    m_Image.assign(reinterpret_cast<const char*>(data), size);
    m_Records = std::move(records);
    return true;
}

// Returns true in every case. A bindump that is present but refused leaves no records, and the XML
// isn't tried.
bool CParticleDeclarations::Load() {
    Clear();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = pack.LoadFile("properties/particles.bindump", &size);
    if (data) {
        LoadImage(data, size);
        pack.FreeFile(data);
        return true;
    }
    std::vector<ParticleDeclaration> list;
    // The directory is listed only if the single file can't be mapped; a file that maps but
    // declares no particles still prevents it.
    if (!LoadXmlFile("properties/particle.xml", list)) {
        std::vector<std::u16string> files;
        kw::core::ListFiles(files, u"properties/particles/*.xml");
        for (const std::u16string& f : files) LoadXmlFile(kw::core::WideToUtf8(f), list);
    }
    AdoptBuilt(list);
    return true;
}

// With four records and the wanted one at index 2, the first probe is 1, lo becomes 2, and the
// second probe hits. If ids repeat, whichever the probes meet first is returned. The pointer is
// valid until the next Clear.
const ParticleDeclaration* CParticleDeclarations::Find(const CFixedString& name) const {
    int count = int(m_Records.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = m_Records[size_t(mid)].id.Compare(name);
        if (c == 0) return &m_Records[size_t(mid)];
        if (c > 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

// Writes the bytes AdoptBuilt produced, not a fresh serialisation of the records.
bool CParticleDeclarations::Save(const char* path) const {
    if (!m_Built) return false;
    return core::WriteFileAtomic(path, m_Image);
}

}  // namespace kw::misc::anim
