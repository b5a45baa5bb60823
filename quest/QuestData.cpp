/*
 * Holds the one quest image in use and finds levels in it. Every way of loading first frees the
 * old image, then has Adopt validate the new bytes before m_Image points at them. The bytes belong
 * either to the game pack or to m_Owned, and m_FromPack tells Free which. Lookups return views
 * into the image, so these end with the next load or Free.
 */
#include "quest/QuestData.h"

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TimeManager.h"
#include "quest/QuestCompiler.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"

#include <cstring>

namespace qe {

using kw::core::CLog;

namespace {
constexpr const char* kBindumpPath = "properties/quest.bindump";
constexpr const char* kXmlPath = "properties/quest.xml";
}  // namespace

CQuestData& CQuestData::GetInstance() {
    static CQuestData instance;
    // The process-wide instance makes the time group "qe_actions" once.
    static bool group = kw::core::CTimeManager::Instance().CreateGroup("qe_actions") != nullptr;
    (void)group;
    return instance;
}

CQuestData::CQuestData() = default;

CQuestData::~CQuestData() { Free(); }

void CQuestData::Free() {
    // Must run before the fields are reset, since it needs both of them. An image in m_Owned is
    // released by the string below instead.
    if (m_FromPack && m_Image) kw::core::CGamePack::Instance().FreeFile(m_Image);
    m_Image = nullptr;
    m_Size = 0;
    m_Compiled = false;
    m_FromPack = false;
    m_Owned.clear();
    m_Owned.shrink_to_fit();
}

// Checks an image in place; on success it becomes the image (the caller
// then records who owns it).
bool CQuestData::Adopt(const uint8_t* data, size_t size, const char* source) {
    std::string why;
    if (!ValidateQuestImage(data, size, &why)) {
        uint32_t stored = 0;
        // Put together byte by byte as little-endian, because refused data may be too short to
        // hold a magic; the version then shows as 0. The top byte is the version, so 0x02545351
        // gives 2.
        if (size >= 4) stored = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        CLog::Instance().Print("quest", kw::core::kLogError, "%s refused: %s", source, why.c_str());
        kw::core::ShowMessageBoxF("Error",
                                  "quest.bindump is corrupted or has incompatible version.Supported version %i, "
                                  "version in bindump %i.\n",
                                  kQuestVersion, int(stored >> 24));
        return false;
    }
    m_Image = data;
    m_Size = uint32_t(size);
    return true;
}

void CQuestData::Load() {
    Free();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    if (const uint8_t* file = pack.LoadFile(kBindumpPath, &size)) {
        // A refused bindump is handed back at once and the XML is not tried; the object then stays
        // without an image.
        if (Adopt(file, size, kBindumpPath)) m_FromPack = true;
        else pack.FreeFile(file);
        return;
    }
    kw::core::CSettings doc;
    doc.LoadXml(kXmlPath);  // a missing file gives an image of the magic only
    std::string image;
    // The result is not needed here: problems have already been shown, and what did compile is
    // still used.
    CompileQuestDocument(doc, image);
    // The move must come before Adopt, which keeps a pointer into m_Owned. Moving later could
    // leave it dangling, above all for a short image stored inside the string object itself.
    m_Owned = std::move(image);
    if (Adopt(reinterpret_cast<const uint8_t*>(m_Owned.data()), m_Owned.size(), kXmlPath)) m_Compiled = true;
    else m_Owned.clear();
}

// data must not point into this object's current image, because Free releases that before the copy
// is made. m_Compiled stays false, so DumpTo refuses such an image.
bool CQuestData::LoadImage(const uint8_t* data, size_t size) {
    Free();
    m_Owned.assign(reinterpret_cast<const char*>(data), size);
    if (Adopt(reinterpret_cast<const uint8_t*>(m_Owned.data()), m_Owned.size(), "quest image")) return true;
    m_Owned.clear();
    return false;
}

bool CQuestData::CompileXmlText(const std::string& xml) {
    Free();
    kw::core::CSettings doc;
    // rfind with position 0 tests only the start of the text; a text without an XML declaration
    // gets one put in front.
    bool parsed = doc.ParseXmlString(xml.rfind("<?xml", 0) == 0 ? xml : "<?xml version=\"1.0\"?>" + xml);
    std::string image;
    // Compiling comes first in the condition so that it also runs after a failed parse. The method
    // can therefore return false and still hold a usable image.
    bool ok = CompileQuestDocument(doc, image) && parsed;
    m_Owned = std::move(image);
    if (!Adopt(reinterpret_cast<const uint8_t*>(m_Owned.data()), m_Owned.size(), "quest XML")) {
        m_Owned.clear();
        return false;
    }
    m_Compiled = true;
    return ok;
}

bool CQuestData::CompileXmlFile(const char* path) {
    Free();
    kw::core::CSettings doc;
    // Copies each char into one char16_t without decoding, so a plain ASCII path arrives
    // unchanged.
    std::u16string wide(path, path + std::strlen(path));
    bool parsed = doc.LoadXml(wide.c_str());
    std::string image;
    bool ok = CompileQuestDocument(doc, image) && parsed;
    m_Owned = std::move(image);
    if (!Adopt(reinterpret_cast<const uint8_t*>(m_Owned.data()), m_Owned.size(), path)) {
        m_Owned.clear();
        return false;
    }
    m_Compiled = true;
    return ok;
}

int CQuestData::GetLevelCount() const {
    if (!m_Image) return 0;
    int n = 0;
    // Steps from level to level by stored size. Validation ensures that sizes are at least 104 and
    // end exactly at m_Size: levels of 248 and 104 bytes start at 4 and 252 and end at 356, giving
    // 2.
    for (uint32_t at = 4; at < m_Size; ++n) at += uint32_t(CRecordRef{m_Image, m_Size, at}.I32(level::kByteSize));
    return n;
}

CRecordRef CQuestData::GetLevel(int index) const {
    if (!m_Image || index < 0) return {};
    uint32_t at = 4;
    for (int i = 0; at < m_Size; ++i) {
        CRecordRef level{m_Image, m_Size, at};
        if (i == index) return level;
        at += uint32_t(level.I32(level::kByteSize));
    }
    return {};
}

CRecordRef CQuestData::FindLevel(const char* name) const {
    if (!m_Image) return {};
    // A null name searches for a level with an empty name.
    std::string_view want(name ? name : "");
    for (uint32_t at = 4; at < m_Size;) {
        CRecordRef level{m_Image, m_Size, at};
        // A copy of the record's name: the image itself is never written.
        if (level.Name(level::kName).View() == want) return level;
        at += uint32_t(level.I32(level::kByteSize));
    }
    return {};
}

CQuestWorld* CQuestData::CreateQuestWorld(const char* levelName, void* gameWindow, CSavableState* listener) const {
    CRecordRef level = FindLevel(levelName);
    if (!level) return nullptr;
    auto* world = new CQuestWorld(listener);
    // The world gets a view of the level, not a copy of its bytes.
    world->Build(level, gameWindow, listener);
    return world;
}

bool CQuestData::DumpTo(const char* path) const {
    // Only an image compiled by this object is written, byte for byte as it was validated.
    if (!m_Image || !m_Compiled) return false;
    kw::core::AtomicWriteError error{};
    if (!kw::core::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(m_Image), m_Size), &error)) {
        CLog::Instance().Print("quest", kw::core::kLogError, "writing %s failed", path);
        return false;
    }
    return true;
}

}  // namespace qe
