#pragma once
// Sound declarations: "properties/sounds.bindump" (the magic "SNDS", a count
// and 352-byte records in document order) or, when that is missing or
// damaged, the same image built from "properties/sounds.xml". Held during
// start-up and handed to the audio manager. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/FixedString.h"

namespace kw::sound {

class ISoundFileSource;

// One declared sound as stored in the image (little-endian, field by field).
// Fields left out in the XML keep these defaults.
struct SoundDeclaration {
    core::CFixedStringT<120> file;     // lower case, "/" separators
    core::CFixedString id;             // the name it is played by
    core::CFixedString groupTemplate;  // volume group, may be empty
    float balance = 0.0f;
    float volume = 100.0f;
    int32_t priority = 0;
    int32_t repeat = 1;
    int32_t maxConcurrent = -1;
    uint32_t groupFlags = 0;  // bit 0: "load_on_demand" of the enclosing group
    float delay = -1.0f;      // least ms between two starts; negative = none
    float speed = 1.0f;
};
static_assert(sizeof(SoundDeclaration) == 352, "a declaration record is 352 bytes");

// Turns the XML callbacks into records.
class CSoundDeclarationsBuilder {
public:
    void OnElementStart(const char* name);
    void OnAttribute(const char* name, const char* value);
    void OnElementEnd(const char* name);
    const std::vector<SoundDeclaration>& GetRecords() const { return m_Records; }

private:
    std::vector<SoundDeclaration> m_Records;
    std::vector<uint32_t> m_GroupFlags;
    bool m_Filling = false;
    bool m_Dropped = false;  // the element's declaration was refused
};

class CSoundDeclarations {
public:
    static constexpr uint32_t kMagic = 0x53444E53;  // "SNDS"
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kRecordSize = 352;
    static constexpr const char* kBindumpPath = "properties/sounds.bindump";
    static constexpr const char* kXmlPath = "properties/sounds.xml";

    CSoundDeclarations() = default;
    ~CSoundDeclarations() { Release(); }
    CSoundDeclarations(const CSoundDeclarations&) = delete;
    CSoundDeclarations& operator=(const CSoundDeclarations&) = delete;

    // The bindump when present and sound, else the XML; false when neither
    // gives an image. Files come from the sound file source.
    bool Load();
    // Builds the image from XML text.
    bool LoadXml(const char* text, size_t size);
    void Release();

    const uint8_t* GetImage() const { return m_Image; }
    uint32_t GetSize() const { return m_Size; }
    bool IsBuiltFromXml() const { return m_BuiltFromXml; }
    uint32_t GetCount() const;
    // Record i read from the image; false past the end.
    bool GetRecord(uint32_t index, SoundDeclaration& out) const;

    // Only for an image built from XML: writes it to "properties/sounds.bindump"
    // under the current folder.
    bool WriteBindump() const;

    // Why an image cannot be used (empty when it can): magic, size against
    // the count, and every fixed string's length and capacity.
    static std::string CheckImage(const uint8_t* data, uint32_t size);
    static std::vector<uint8_t> BuildImage(const std::vector<SoundDeclaration>& records);

private:
    const uint8_t* m_Image = nullptr;
    ISoundFileSource* m_Source = nullptr;  // gets a loaded bindump back
    uint32_t m_Size = 0;
    bool m_BuiltFromXml = false;
    std::vector<uint8_t> m_Built;
};

}  // namespace kw::sound
