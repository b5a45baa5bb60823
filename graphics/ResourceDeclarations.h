#pragma once
// The texture declarations: one read-only block holding the surface records,
// group records, the sorted image index and the image declarations, loaded
// once at start-up from "properties/resources.bindump" (validated once, field
// by field) or built from "properties/resources.xml" into the same layout.
// Log category "texman". Main thread only.

#include "graphics/ImageDeclaration.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kw::graphics {

class CTextureDeclarations {
public:
    static constexpr size_t kBuildBufferSize = 16u << 20;
    static constexpr size_t kMaxBindumpSize = 64u << 20;
    static constexpr int kMaxParts = 512;
    static constexpr size_t kMaxAttributeLength = 1023;

    // Created empty on first use, never destroyed.
    static CTextureDeclarations& Instance();

    CTextureDeclarations() = default;
    ~CTextureDeclarations() { Free(); }
    CTextureDeclarations(const CTextureDeclarations&) = delete;
    CTextureDeclarations& operator=(const CTextureDeclarations&) = delete;

    // "properties/resources.bindump", or the XML source when it is absent.
    bool Load();
    // A wrong magic or a damaged block is logged and refused (no XML
    // fallback); a missing file builds from "properties/resources.xml".
    bool LoadFile(const char* path);
    // Validates a compiled image and keeps its own copy; false (logged) when
    // anything lies outside the block.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    bool BuildFromXml(const char* path = "properties/resources.xml");
    bool BuildFromXmlText(const char* text, size_t length);
    void Free();

    // Writes the block as a ".bindump" (only a block built from XML, as the
    // game does); SerializeBindump gives the bytes of any block.
    bool SaveBindump(const char* path = "properties/resources.bindump") const;
    bool SerializeBindump(std::string& out) const;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    bool IsBuiltFromXml() const { return m_FromXml; }
    uint32_t GetSurfaceCount() const { return m_Data ? m_Surfaces : 0; }
    uint32_t GetGroupCount() const { return m_Data ? m_Groups : 0; }
    uint32_t GetImageCount() const { return m_Data ? m_Images : 0; }
    const SurfaceRecord* GetSurfaces() const;
    const GroupRecord* GetGroups() const;
    const ImageIndexEntry* GetImageIndex() const;

    // Binary search of the sorted index; null when absent or not loaded.
    const ImageIndexEntry* FindImage(const kw::core::CFixedString& name) const;
    // Null for a name longer than a key holds.
    const ImageIndexEntry* FindImage(const char* name) const;
    static uint32_t SurfaceIndex(uint32_t surfaceOffset) { return (surfaceOffset - 16) / sizeof(SurfaceRecord); }

    // Stored offsets resolved; null for 0 or (never, after validation) an
    // offset outside the block.
    const ImageDeclaration* GetDeclaration(const ImageIndexEntry* entry) const;
    const SurfaceRecord* GetSurfaceAt(uint32_t offset) const;
    const GroupRecord* GetGroupAt(uint32_t offset) const;

private:
    friend struct DeclBuilder;
    void Adopt(uint8_t* block, size_t size, bool fromXml);

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    bool m_FromXml = false;
    uint32_t m_Surfaces = 0, m_Groups = 0, m_Images = 0;
};

}  // namespace kw::graphics
