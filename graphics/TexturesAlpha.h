#pragma once
// Precomputed one-bit opacity masks of the images, run-length coded, from
// "properties/texturesalpha.bindump" (no XML source). Validated once at load
// with the bounds-checked reader; queries then walk the kept entries. Log
// category "textures_alpha". Main thread only.

#include "core/FixedString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kw::graphics {

class CDrawableImage;
class CTextureDeclarations;

class CTexturesAlpha {
public:
    static constexpr uint32_t kMagic = 0x01485041;  // 'A','P','H', version 1
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kEntrySize = 112;
    static constexpr uint8_t kOrderRows = 1;

    struct Entry {
        kw::core::CFixedString name;
        uint16_t width = 0;
        uint16_t height = 0;
        uint32_t runsOffset = 0;  // into the kept runs
        uint32_t runCount = 0;
        bool uniform = false;
        bool uniformValue = false;
        uint8_t order = 0;
    };

    // Created on first use and loads the file at once; never destroyed.
    static CTexturesAlpha& Instance();

    CTexturesAlpha() = default;
    // False without a message when the file is absent; a wrong magic or a
    // damaged file is logged and refused.
    bool Load(const char* path = "properties/texturesalpha.bindump");
    bool LoadFromMemory(const uint8_t* data, size_t size);
    void Free();
    bool IsLoaded() const { return m_Loaded; }

    bool IsOpaqueByName(const kw::core::CFixedString& name, int x, int y) const;
    bool IsOpaqueByName(const char* name, int x, int y) const;
    bool IsOpaque(const CDrawableImage* image, int x, int y) const;

    size_t GetEntryCount() const { return m_Entries.size(); }

    // The file for a set of masks: entries sorted by name here. Each mask is
    // width × height values (non-zero = opaque) in the given order.
    struct MaskSource {
        std::string name;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t order = kOrderRows;
        std::vector<uint8_t> opaque;
    };
    static bool Write(std::vector<MaskSource> masks, std::string& out);
    // The masks of every declared image: the alpha of its first part in a
    // PNG surface, uniformly opaque for other files; column order for names
    // starting "obj_", row order for the rest (the demo data's file).
    static bool BuildFromDeclarations(const CTextureDeclarations& decls, std::string& out);

private:
    const Entry* Find(const kw::core::CFixedString& name) const;

    bool m_Loaded = false;
    std::vector<Entry> m_Entries;
    std::vector<uint16_t> m_Runs;
};

}  // namespace kw::graphics
