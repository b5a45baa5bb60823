#pragma once
// The compiled script image ("properties/quest_script.bindump"): one level
// record per level, each followed by its scene script records, whose nine
// block lists hold the blocks and their command trees. The image is checked
// once when it is taken; the runtime then reads its records in place
// through the views below.

#include "core/ByteReader.h"
#include "core/FixedString.h"
#include "core/Settings.h"
#include "quest/Guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qe {
class CQuestWorld;
}

namespace qe::scripts {

class CQuestScript;

using kw::core::CFixedString;

constexpr uint32_t kScriptMagic = 0x01435351;  // "QSC", version 1
constexpr uint32_t kNameSize = 96;
constexpr uint32_t kLevelHeadSize = 108;
constexpr uint32_t kSceneHeadSize = 80;
constexpr uint32_t kBlockBaseSize = 112;
constexpr uint32_t kGroupHeadSize = 104;
constexpr uint32_t kContainerSize = 12;
constexpr uint32_t kLeafSize = 300;
constexpr uint32_t kArgumentSize = 192;
constexpr int kMaxTreeDepth = 256;

enum class BlockKind : int { Action, Environment, AutoAction, Scene, Minigame, SceneEvent, Group, Cycle, Or };
constexpr int kBlockKindCount = 9;
constexpr const char* kBlockElements[kBlockKindCount] = {"action_block",  "environment_block", "auto_action_block",
                                                          "scene_block",   "minigame_block",    "scene_event_block",
                                                          "group",         "cycle",             "or_block"};
constexpr uint32_t kBlockHeadSizes[kBlockKindCount] = {312, 216, 120, 312, 224, 216, 120, 120, 120};

enum CommandKind : int32_t { kParallel = 0, kSequence = 1, kLeaf = 2 };

// Record flags, named per kind.
namespace record_flags {
constexpr uint16_t kActionCorrect = 1, kActionIncorrect = 2, kActionIgnoredByHint = 4;
constexpr uint16_t kAutoHasTree = 1;
constexpr uint16_t kScenePreopen = 1, kScenePostopen = 2;
constexpr int32_t kMinigameHasTree = 1, kMinigameIgnoredByHint = 2;
constexpr uint16_t kEventHasTree = 1, kEventOnOpen = 2;
}  // namespace record_flags

// Little-endian fields of a record in place, read through the core reader.
uint16_t ReadU16At(const uint8_t* p, uint32_t offset);
int32_t ReadI32At(const uint8_t* p, uint32_t offset);
int64_t ReadI64At(const uint8_t* p, uint32_t offset);
// A name record at p + offset (checked when the image was taken).
std::string_view NameAt(const uint8_t* p, uint32_t offset);

// One argument: name and value.
struct ArgumentView {
    const uint8_t* p = nullptr;
    std::string_view Name() const { return NameAt(p, 0); }
    std::string_view Value() const { return NameAt(p, kNameSize); }
};

// A command record: container or leaf.
struct CommandView {
    const uint8_t* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    uint32_t Size() const { return uint32_t(ReadI32At(p, 0)); }
    int32_t Kind() const { return ReadI32At(p, 4); }
    int32_t ChildCount() const { return ReadI32At(p, 8); }
    CommandView FirstChild() const { return {p + kContainerSize}; }
    CommandView Next() const { return {p + Size()}; }
    std::string_view Keyword() const { return NameAt(p, 8); }
    int ArgumentCount() const { return int(uint32_t(ReadI32At(p, 104))); }
    ArgumentView Argument(int i) const { return {p + 108 + uint32_t(i) * kArgumentSize}; }
};

// A guid list in place.
struct GuidList {
    const uint8_t* p = nullptr;
    int count = 0;
    Guid At(int i) const { return Guid(ReadI64At(p, uint32_t(i) * 8)); }
    const uint8_t* End() const { return p + uint32_t(count) * 8; }
};

// A commands group of an action or environment block.
struct GroupView {
    const uint8_t* p = nullptr;
    std::string_view ActiveObject() const { return NameAt(p, 0); }
    uint32_t Size() const { return uint32_t(ReadI32At(p, 96)); }
    bool HasTree() const { return ReadI32At(p, 100) != 0; }
    CommandView Tree() const { return HasTree() ? CommandView{p + kGroupHeadSize} : CommandView{}; }
    GroupView Next() const { return {p + Size()}; }
};

// A block record; the kind decides which accessors apply.
struct BlockView {
    const uint8_t* p = nullptr;
    Guid GetGuid() const { return Guid(ReadI64At(p, 0)); }
    uint32_t Size() const { return uint32_t(ReadI32At(p, 8)); }
    std::string_view Id() const { return NameAt(p, 12); }
    BlockView Next() const { return {p + Size()}; }
    uint16_t U16(uint32_t offset) const { return ReadU16At(p, offset); }
    int32_t I32(uint32_t offset) const { return ReadI32At(p, offset); }
    std::string_view Name(uint32_t offset) const { return NameAt(p, offset); }
    GuidList List(uint32_t offset, int count) const { return {p + offset, count}; }
};

// The guid lists, trees and groups of each kind, found as the image lays
// them out (trees are skipped only when their flag is set).
struct ActionLayout {
    GuidList conditions, unblocks;
    CommandView correct, incorrect;
    GroupView firstGroup;
    int groupCount = 0;
};
ActionLayout GetActionLayout(BlockView b);
struct EnvironmentLayout {
    GuidList unblocks, blocks;
    GroupView firstGroup;
    int groupCount = 0;
};
EnvironmentLayout GetEnvironmentLayout(BlockView b);
struct AutoActionLayout {
    CommandView tree;
    GuidList unblocks;
};
AutoActionLayout GetAutoActionLayout(BlockView b);
struct SceneBlockLayout {
    GuidList unblocks, blocks;
    CommandView preopen, postopen;
};
SceneBlockLayout GetSceneBlockLayout(BlockView b);
struct MinigameLayout {
    const uint8_t* arguments = nullptr;
    int argumentCount = 0;
    GuidList conditions, unblocks;
    CommandView tree;
};
MinigameLayout GetMinigameLayout(BlockView b);
struct SceneEventLayout {
    GuidList unblocks;
    CommandView tree;
};
SceneEventLayout GetSceneEventLayout(BlockView b);
struct GroupLayout {
    GuidList unblocks, blocks, loops, members;
};
GroupLayout GetGroupLayout(BlockView b, bool cycle);
GuidList GetOrInputs(BlockView b);

// Where the count and the list end of each kind stand in a scene record.
constexpr uint32_t kSceneCountOffsets[kBlockKindCount] = {8, 12, 20, 28, 36, 44, 52, 60, 68};
constexpr uint32_t kSceneEndOffsets[kBlockKindCount] = {16, 24, 32, 40, 48, 56, 64, 72, 76};

// A scene script record.
struct SceneRecordView {
    const uint8_t* p = nullptr;
    Guid GetGuid() const { return Guid(ReadI64At(p, 0)); }
    uint32_t Size() const { return uint32_t(ReadI32At(p, 76)); }
    int Count(int kind) const { return ReadI32At(p, kSceneCountOffsets[kind]); }
    uint32_t ListStart(int kind) const { return kind == 0 ? kSceneHeadSize : ListEnd(kind - 1); }
    uint32_t ListEnd(int kind) const { return uint32_t(ReadI32At(p, kSceneEndOffsets[kind])); }
    BlockView First(int kind) const { return {p + ListStart(kind)}; }
    SceneRecordView Next() const { return {p + Size()}; }
};

// A level record.
struct LevelRecordView {
    const uint8_t* p = nullptr;
    std::string_view Id() const { return NameAt(p, 0); }
    int SceneCount() const { return ReadI32At(p, 96); }
    int BlockCount() const { return ReadI32At(p, 100); }
    uint32_t Size() const { return uint32_t(ReadI32At(p, 104)); }
    SceneRecordView FirstScene() const { return {p + kLevelHeadSize}; }
};

// Compiles the script elements of a quest document into an image (magic
// first) appended to out. A value that does not fit its field (a 16-bit
// offset or count, a name over 87 characters, a tree nested too deep) is
// reported with an "Error" box; the result is then false and the image must
// not be used.
bool CompileScriptDocument(const kw::core::CSettingsGroup& document, std::string& out);

// One pass over a whole image: the magic, every record inside its parent,
// list ends and counts consistent, offsets inside their block, command
// kinds 0-2, names well formed. False with the reason in why.
bool ValidateScriptImage(const uint8_t* data, size_t size, std::string* why = nullptr);

// The holder of the one script image of the run.
class CScriptData {
public:
    static CScriptData& Instance();

    // Drops the image, then reads "properties/quest_script.bindump" or, when
    // it is missing, compiles "properties/quest.xml".
    void Load();
    // Takes a copy of an image (after the check); false and no image when it
    // is refused. Tests and tools use it.
    bool LoadImage(const uint8_t* data, size_t size);
    // Compiles a document in memory; false (no image) when it reported.
    bool Compile(const kw::core::CSettingsGroup& document);
    void Release();

    bool HasImage() const { return m_Size != 0; }
    const uint8_t* GetImage() const { return m_Image.get(); }
    size_t GetSize() const { return m_Size; }
    bool IsCompiled() const { return m_Compiled; }

    // The first level record whose id equals the name; none without one.
    const uint8_t* FindLevel(std::string_view levelName) const;

    // Writes a compiled image to "properties/quest_script.bindump" (or path);
    // false when the image came from a file or the write failed.
    bool Dump() const { return Dump("properties/quest_script.bindump"); }
    bool Dump(const char* path) const;

private:
    std::unique_ptr<uint8_t[]> m_Image;
    size_t m_Size = 0;
    bool m_Compiled = false;
};

// The quest engine's version line.
const char16_t* GetEngineVersion();

}  // namespace qe::scripts
