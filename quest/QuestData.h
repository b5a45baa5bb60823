#pragma once
// The quest data image: every level, its scenes and their objects as one
// read-only byte image, read from "properties/quest.bindump" or compiled
// from "properties/quest.xml". Scenes and objects refer into it for the
// whole run. Main thread only.

#include "core/FixedString.h"
#include "quest/QuestImage.h"

#include <cstdint>
#include <string>

namespace qe {

class CQuestWorld;
class CSavableState;

class CQuestData {
public:
    static CQuestData& GetInstance();

    CQuestData();
    ~CQuestData();
    CQuestData(const CQuestData&) = delete;
    CQuestData& operator=(const CQuestData&) = delete;

    // The bindump through the file layer when present, else the XML.
    void Load();
    // An image from memory (copied); checked like a loaded bindump.
    bool LoadImage(const uint8_t* data, size_t size);
    // Compiles a document given as text; false when the compiler reported.
    bool CompileXmlText(const std::string& xml);
    // Compiles an XML file from disk (the tools).
    bool CompileXmlFile(const char* path);
    void Free();

    int GetLevelCount() const;
    // The level record of that index; empty past the end or without image.
    CRecordRef GetLevel(int index) const;
    CRecordRef FindLevel(const char* name) const;

    // A new world built from the first level of that name; null without an
    // image or such a level. The caller owns it.
    CQuestWorld* CreateQuestWorld(const char* levelName, void* gameWindow, CSavableState* listener) const;

    // Writes a compiled image to "properties/quest.bindump" (or path); false
    // for an image that was not compiled or a failed write.
    bool Dump() const { return DumpTo("properties/quest.bindump"); }
    bool DumpTo(const char* path) const;

    const uint8_t* GetImage() const { return m_Image; }
    uint32_t GetSize() const { return m_Size; }
    bool IsCompiled() const { return m_Compiled; }

private:
    bool Adopt(const uint8_t* data, size_t size, const char* source);

    const uint8_t* m_Image = nullptr;
    uint32_t m_Size = 0;
    bool m_Compiled = false;
    bool m_FromPack = false;
    std::string m_Owned;
};

}  // namespace qe
