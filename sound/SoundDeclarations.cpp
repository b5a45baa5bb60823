/*
 * Turns XML declarations or a ready-made binary image into one flat block of records that lookups
 * read by offset. Load tries the binary file first and turns to the XML when that file is absent
 * or refused by CheckImage. Parser callbacks pass through free functions to a builder, whose
 * records BuildImage serialises, so GetCount and GetRecord work the same on either route. The
 * image belongs either to the file source or to m_Built, and Release must tell the two apart.
 * BuildImage, GetRecord and CheckImage walk the same field order and have to change together.
 */
#include "sound/SoundDeclarations.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/ByteReader.h"
#include "core/FileHelpers.h"
#include "core/IntegerText.h"
#include "core/Log.h"
#include "core/XmlParser.h"
#include "sound/SoundFiles.h"

namespace kw::sound {
namespace {

constexpr size_t kValueBufferSize = 1024;

template <uint16_t N>
void AssignText(core::CFixedStringT<N>& out, const char* text) {
    out.Assign(text);
    out.ComputeHash();
}

void OnXmlElementStart(void* user, core::XmlParseFrame* frames, int depth) {
    // The copy is zero-terminated, which the builder's strcmp calls rely on.
    std::string name(frames[depth].Name());
    static_cast<CSoundDeclarationsBuilder*>(user)->OnElementStart(name.c_str());
}

void OnXmlElementEnd(void* user, core::XmlParseFrame* frames, int depth) {
    std::string name(frames[depth].Name());
    static_cast<CSoundDeclarationsBuilder*>(user)->OnElementEnd(name.c_str());
}

void OnXmlAttribute(void* user, core::XmlParseFrame*, int, const core::XmlSlice* name, const core::XmlSlice* value,
                    bool) {
    // Values are cut to the working buffer of 1024 bytes with its terminator.
    char buffer[kValueBufferSize];
    // A value of 2000 bytes keeps its first 1023, and the terminator then lands on the last index,
    // 1023.
    size_t n = value->length < kValueBufferSize - 1 ? value->length : kValueBufferSize - 1;
    std::memcpy(buffer, value->data, n);
    buffer[n] = 0;
    std::string key(name->View());
    static_cast<CSoundDeclarationsBuilder*>(user)->OnAttribute(key.c_str(), buffer);
}

}  // namespace

void CSoundDeclarationsBuilder::OnElementStart(const char* name) {
    m_Dropped = false;
    if (std::strcmp(name, "sound") == 0) {
        m_Records.emplace_back();
        m_Filling = true;
    } else if (std::strcmp(name, "sound_group") == 0) {
        // Each open group pushes its own entry, so a nested group starts from 0 and does not
        // inherit the outer group's flags.
        m_GroupFlags.push_back(0);
    }
}

void CSoundDeclarationsBuilder::OnAttribute(const char* name, const char* value) {
    if (m_Dropped) return;  // the rest of a refused declaration
    if (m_Filling) {
        SoundDeclaration& record = m_Records.back();
        if (std::strcmp(name, "id") == 0) {
            // The capacity includes the terminator, so an id whose length equals the capacity is
            // already too long.
            if (std::strlen(value) >= record.id.GetCapacity()) {
                // Cut short it would be played under another sound's name.
                core::CLog::Instance().Print("sound", kw::core::kLogError, "sound id \"%.40s...\" is longer than %i characters; dropped",
                                             value, record.id.GetCapacity() - 1);
                // Removes the whole record, including fields read before the id. Clearing
                // m_Filling keeps OnElementEnd from treating the previous sound's record as this
                // one, and m_Dropped keeps the remaining attributes from reaching the enclosing
                // group.
                m_Records.pop_back();
                m_Filling = false;
                m_Dropped = true;
                return;
            }
            AssignText(record.id, value);
        } else if (std::strcmp(name, "file") == 0) {
            std::string path(value);
            for (char& c : path) {
                // Only ASCII letters change, independent of the locale: "Sfx\Click.OGG" becomes
                // "sfx/click.ogg".
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                if (c == '\\') c = '/';
            }
            AssignText(record.file, path.c_str());
        } else if (std::strcmp(name, "group_template") == 0) {
            AssignText(record.groupTemplate, value);
        } else if (std::strcmp(name, "balance") == 0) {
            record.balance = static_cast<float>(std::atof(value));
        } else if (std::strcmp(name, "volume") == 0) {
            record.volume = static_cast<float>(std::atof(value));
        } else if (std::strcmp(name, "concurrent_sound_play_delay") == 0) {
            record.delay = static_cast<float>(std::atof(value));
        } else if (std::strcmp(name, "speed") == 0) {
            record.speed = static_cast<float>(std::atof(value));
        } else if (std::strcmp(name, "priority") == 0) {
            record.priority = core::ReadSaturatedInt32(value);
        } else if (std::strcmp(name, "repeat") == 0) {
            record.repeat = core::ReadSaturatedInt32(value);
        } else if (std::strcmp(name, "max_concurrent_sound_play") == 0) {
            record.maxConcurrent = core::ReadSaturatedInt32(value);
        }
        return;
    }
    // Reached when no sound is being filled; the value goes to the innermost open group. The word
    // is searched for anywhere in the value, so it may stand among others.
    if (!m_GroupFlags.empty() && std::strcmp(name, "flags") == 0)
        m_GroupFlags.back() = std::strstr(value, "load_on_demand") ? 1u : 0u;
}

namespace {
// "nan" and "inf" read as numbers: such a value keeps its default.
void KeepFinite(SoundDeclaration& record) {
    // CheckImage refuses records with non-finite floats, so replacing them here keeps an image
    // built from XML acceptable when it is later loaded as a bindump.
    const SoundDeclaration defaults;
    if (!std::isfinite(record.balance)) record.balance = defaults.balance;
    if (!std::isfinite(record.volume)) record.volume = defaults.volume;
    if (!std::isfinite(record.delay)) record.delay = defaults.delay;
    if (!std::isfinite(record.speed)) record.speed = defaults.speed;
}
}  // namespace

void CSoundDeclarationsBuilder::OnElementEnd(const char* name) {
    if (std::strcmp(name, "sound") == 0) {
        if (m_Filling) KeepFinite(m_Records.back());
        // The flags are copied when the sound closes, while its group's entry is still on the
        // stack; a sound outside any group gets 0.
        if (m_Filling) m_Records.back().groupFlags = m_GroupFlags.empty() ? 0u : m_GroupFlags.back();
        m_Filling = false;
    } else if (std::strcmp(name, "sound_group") == 0) {
        if (!m_GroupFlags.empty()) m_GroupFlags.pop_back();
    }
}

void CSoundDeclarations::Release() {
    // Only a loaded bindump goes back to a source, and to the one remembered at load time, since
    // SoundFiles() may return another by now. An image built from XML lies in m_Built and is freed
    // with it.
    if (m_Image && !m_BuiltFromXml && m_Source) m_Source->Free(m_Image);
    m_Image = nullptr;
    m_Source = nullptr;
    m_Size = 0;
    m_BuiltFromXml = false;
    m_Built.clear();
    m_Built.shrink_to_fit();
}

bool CSoundDeclarations::Load() {
    Release();
    uint32_t size = 0;
    ISoundFileSource& source = SoundFiles();
    if (const uint8_t* data = source.Load(kBindumpPath, size)) {
        std::string problem = CheckImage(data, size);
        if (problem.empty()) {
            m_Image = data;
            m_Size = size;
            m_Source = &source;
            return true;
        }
        // Members are set only after the check passes, so a refused buffer is referenced nowhere
        // else and must be handed back here.
        source.Free(data);
        core::CLog::Instance().Print("sound", kw::core::kLogError, "\"%s\" refused (%s); reading \"%s\"", kBindumpPath, problem.c_str(),
                                     kXmlPath);
    }
    const uint8_t* xml = source.Load(kXmlPath, size);
    if (!xml) return false;
    // LoadXml copies what it needs into its own image, so the text can be freed right after. Its
    // call to Release does not touch this buffer, because m_Source is still null.
    bool ok = LoadXml(reinterpret_cast<const char*>(xml), size);
    source.Free(xml);
    return ok;
}

bool CSoundDeclarations::LoadXml(const char* text, size_t size) {
    Release();
    CSoundDeclarationsBuilder builder;
    size_t errorOffset = 0;
    core::XmlParseStatus status = core::SaxParseXmlStatus(text, size, &builder, OnXmlElementStart, OnXmlAttribute,
                                                          nullptr, OnXmlElementEnd, nullptr, &errorOffset);
    // A parse error is logged but does not fail the load: the image is built from the records
    // gathered up to that point. With no records it is just the 8-byte header with a count of 0.
    if (status != core::XmlParseStatus::Ok)
        core::CLog::Instance().Print("sound", kw::core::kLogWarning, "\"%s\": %s at byte %zu; %zu sounds read", kXmlPath,
                                     core::XmlParseStatusText(status), errorOffset, builder.GetRecords().size());
    m_Built = BuildImage(builder.GetRecords());
    // The pointer aims into m_Built's storage, so that vector must not be resized or reassigned
    // while the image is in use.
    m_Image = m_Built.data();
    m_Size = static_cast<uint32_t>(m_Built.size());
    m_BuiltFromXml = true;
    return true;
}

uint32_t CSoundDeclarations::GetCount() const {
    if (!m_Image) return 0;
    core::CByteReader reader(m_Image, m_Size);
    // Skips the four bytes of the magic to reach the count.
    reader.Seek(4);
    uint32_t count = reader.ReadU32();
    return reader.Ok() ? count : 0;
}

bool CSoundDeclarations::GetRecord(uint32_t index, SoundDeclaration& out) const {
    if (!m_Image || index >= GetCount()) return false;
    core::CByteReader reader(m_Image, m_Size);
    // Record 2 starts at 8 + 2 × 352 = 712. The 64-bit arithmetic keeps a large index from
    // wrapping. If a later read fails, the result is false and the output may be partly
    // overwritten.
    reader.Seek(uint64_t(kHeaderSize) + uint64_t(index) * kRecordSize);
    reader.ReadFixedString(out.file);
    reader.ReadFixedString(out.id);
    reader.ReadFixedString(out.groupTemplate);
    out.balance = reader.ReadF32();
    out.volume = reader.ReadF32();
    out.priority = reader.ReadI32();
    out.repeat = reader.ReadI32();
    out.maxConcurrent = reader.ReadI32();
    out.groupFlags = reader.ReadU32();
    out.delay = reader.ReadF32();
    out.speed = reader.ReadF32();
    return reader.Ok();
}

std::string CSoundDeclarations::CheckImage(const uint8_t* data, uint32_t size) {
    core::CByteReader reader(data, size);
    uint32_t magic = reader.ReadU32();
    uint32_t count = reader.ReadU32();
    if (!reader.Ok()) return "shorter than its header";
    if (magic != kMagic) return "wrong magic";
    // Three records need exactly 8 + 3 × 352 = 1064 bytes; both missing and trailing bytes are
    // refused. In 32 bits a huge count could wrap round to a matching size.
    if (uint64_t(size) != uint64_t(kHeaderSize) + uint64_t(count) * kRecordSize) return "size does not match the count";
    SoundDeclaration record;
    for (uint32_t i = 0; i < count; ++i) {
        reader.ReadFixedString(record.file);
        reader.ReadFixedString(record.id);
        reader.ReadFixedString(record.groupTemplate);
        if (!reader.Ok()) return "bad string in record " + std::to_string(i);
        const float balance = reader.ReadF32(), volume = reader.ReadF32();
        // Steps over priority, repeat, maxConcurrent and groupFlags, four 4-byte integers for
        // which every bit pattern is accepted.
        reader.Skip(16);
        const float delay = reader.ReadF32(), speed = reader.ReadF32();
        if (!reader.Ok() || !std::isfinite(balance) || !std::isfinite(volume) || !std::isfinite(delay) ||
            !std::isfinite(speed))
            return "bad number in record " + std::to_string(i);
    }
    return {};
}

std::vector<uint8_t> CSoundDeclarations::BuildImage(const std::vector<SoundDeclaration>& records) {
    core::CByteWriter writer;
    writer.WriteU32(kMagic);
    writer.WriteU32(static_cast<uint32_t>(records.size()));
    // This order defines the file format. The eight numbers take 32 of the 352 bytes, the three
    // strings the other 320.
    for (const SoundDeclaration& r : records) {
        writer.WriteFixedString(r.file);
        writer.WriteFixedString(r.id);
        writer.WriteFixedString(r.groupTemplate);
        writer.WriteF32(r.balance);
        writer.WriteF32(r.volume);
        writer.WriteI32(r.priority);
        writer.WriteI32(r.repeat);
        writer.WriteI32(r.maxConcurrent);
        writer.WriteU32(r.groupFlags);
        writer.WriteF32(r.delay);
        writer.WriteF32(r.speed);
    }
    const std::string& bytes = writer.Buffer();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool CSoundDeclarations::WriteBindump() const {
    // An image that came from the bindump is not written back over its own file.
    if (!m_Image || !m_BuiltFromXml) return false;
    return core::WriteFileAtomic(kBindumpPath, std::string_view(reinterpret_cast<const char*>(m_Image), m_Size));
}

}  // namespace kw::sound
