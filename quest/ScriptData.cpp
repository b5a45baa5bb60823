/*
 * Turns the quest XML into one binary script image, checks such images and holds the current one.
 * The compiler writes nested records depth first and patches sizes and counts in once the contents
 * are known; the validator walks the same records in the same order. The layout functions find the
 * parts of a block by adding up stored counts, without bounds checks, so they need a validated
 * image. The holder keeps an image only after validation. Record order is shared by all three, so
 * a change to one needs the others changed too.
 */
#include "quest/ScriptData.h"

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Log.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/SaveStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace qe::scripts {

using kw::core::CByteReader;
using kw::core::CByteWriter;
using kw::core::CSettingsGroup;
using kw::core::ShowMessageBoxF;
using namespace record_flags;

// These readers look at exactly the bytes of one field and know nothing of the image's end, so the
// caller must already know that the field lies inside it.
uint16_t ReadU16At(const uint8_t* p, uint32_t offset) { return CByteReader(p + offset, 2).ReadU16(); }
int32_t ReadI32At(const uint8_t* p, uint32_t offset) { return CByteReader(p + offset, 4).ReadI32(); }
int64_t ReadI64At(const uint8_t* p, uint32_t offset) { return CByteReader(p + offset, 8).ReadI64(); }
// A name record starts with a 16-bit length and has its characters from byte 8. The view points
// into the image and must not outlive it.
std::string_view NameAt(const uint8_t* p, uint32_t offset) {
    uint16_t length = ReadU16At(p, offset);
    return {reinterpret_cast<const char*>(p + offset + 8), length};
}

// ---------------------------------------------------------------- layouts

namespace {
// Moves pos past the tree only when there is one, so the caller can go on to the next part either
// way. An absent tree is an empty view and takes no bytes.
CommandView TreeAt(const uint8_t*& pos, bool present) {
    if (!present) return {};
    CommandView tree{pos};
    pos += tree.Size();
    return tree;
}
}  // namespace

// The parts have no stored offsets: each starts where the one before it ends. The order is
// conditions, unblocks, correct tree, incorrect tree, commands groups, and both trees must be
// stepped over to reach the first group.
ActionLayout GetActionLayout(BlockView b) {
    ActionLayout l;
    l.conditions = b.List(kBlockHeadSizes[0], b.U16(304));
    l.unblocks = {l.conditions.End(), b.U16(306)};
    const uint8_t* pos = l.unblocks.End();
    uint16_t flags = b.U16(308);
    l.correct = TreeAt(pos, flags & kActionCorrect);
    l.incorrect = TreeAt(pos, flags & kActionIncorrect);
    l.firstGroup = {pos};
    l.groupCount = b.U16(310);
    return l;
}

EnvironmentLayout GetEnvironmentLayout(BlockView b) {
    EnvironmentLayout l;
    l.unblocks = b.List(kBlockHeadSizes[1], b.U16(208));
    l.blocks = {l.unblocks.End(), b.U16(210)};
    l.firstGroup = {l.blocks.End()};
    l.groupCount = b.I32(212);
    return l;
}

// Here the tree comes before the guid list, unlike in the other blocks, so the list can only be
// found after stepping over the tree.
AutoActionLayout GetAutoActionLayout(BlockView b) {
    AutoActionLayout l;
    const uint8_t* pos = b.p + kBlockHeadSizes[2];
    l.tree = TreeAt(pos, b.U16(114) & kAutoHasTree);
    l.unblocks = {pos, b.U16(112)};
    return l;
}

SceneBlockLayout GetSceneBlockLayout(BlockView b) {
    SceneBlockLayout l;
    l.unblocks = b.List(kBlockHeadSizes[3], b.U16(304));
    l.blocks = {l.unblocks.End(), b.U16(308)};
    uint16_t flags = b.U16(306);
    if (flags & kScenePreopen) l.preopen = {l.blocks.End()};
    // The postopen tree is reached through its stored offset from the block start, which saves
    // walking the preopen tree. The offset is filled in even without a postopen tree, so the flag
    // decides, not the offset.
    if (flags & kScenePostopen) l.postopen = {b.p + b.U16(310)};
    return l;
}

MinigameLayout GetMinigameLayout(BlockView b) {
    MinigameLayout l;
    l.arguments = b.p + kBlockHeadSizes[4];
    l.argumentCount = b.U16(214);
    // Arguments have a fixed size, so the condition list starts at a plain product: three
    // arguments put it 3 * kArgumentSize bytes after the head.
    l.conditions = {l.arguments + uint32_t(l.argumentCount) * kArgumentSize, b.U16(208)};
    l.unblocks = {l.conditions.End(), b.U16(210)};
    if (b.I32(216) & kMinigameHasTree) l.tree = {b.p + b.U16(212)};
    return l;
}

SceneEventLayout GetSceneEventLayout(BlockView b) {
    SceneEventLayout l;
    l.unblocks = b.List(kBlockHeadSizes[5], b.U16(208));
    if (b.U16(210) & kEventHasTree) l.tree = {l.unblocks.End()};
    return l;
}

// Groups and cycles share a head but not the meaning of bytes 116 to 119: a cycle keeps two 16-bit
// counts there, loops and members, while a group keeps one 32-bit member count. Passing the wrong
// cycle value would misread both.
GroupLayout GetGroupLayout(BlockView b, bool cycle) {
    GroupLayout l;
    l.unblocks = b.List(kBlockHeadSizes[6], b.U16(112));
    l.blocks = {l.unblocks.End(), b.U16(114)};
    if (cycle) {
        l.loops = {l.blocks.End(), b.U16(116)};
        l.members = {l.loops.End(), b.U16(118)};
    } else {
        // A group gets an empty loop list at the place where its members start, so callers can go
        // through the loops of either kind.
        l.loops = {l.blocks.End(), 0};
        l.members = {l.blocks.End(), b.I32(116)};
    }
    return l;
}

GuidList GetOrInputs(BlockView b) { return b.List(kBlockHeadSizes[8], b.I32(112)); }

// ---------------------------------------------------------------- compiler

namespace {

// Looks names up by the address of the literal, not by its text, so the pointer passed must stay
// valid for the life of the thread. The returned reference holds only until a new name is added,
// since the vector may then move its elements; use it at once.
const CFixedString& Key(const char* text) {
    // Element and attribute names used by the compiler, made once each.
    static thread_local std::vector<std::pair<const char*, CFixedString>> names;
    for (auto& [k, v] : names)
        if (k == text) return v;
    names.emplace_back(text, CFixedString(text));
    return names.back().second;
}

// Writes the image in one pass over the document. Counts and sizes are first written as zeros and
// patched through their positions in the buffer. An error is reported and compiling goes on, so
// one run can show several; the result is then false.
class CScriptCompiler {
public:
    // A document without a Structure element gives an image of the magic alone, which the
    // validator accepts as an image with no levels. The buffer is appended to out even after an
    // error, so the caller must test the result before using it.
    bool Document(const CSettingsGroup& document, std::string& out) {
        m_W.WriteU32(kScriptMagic);
        m_Root = document.GetFirstChild();
        const CSettingsGroup* structure = m_Root ? m_Root->FindChild(Key("Structure")) : nullptr;
        if (structure)
            for (const auto& level : structure->GetChildren()) Level(*level);
        // Sizes and ends inside the image are signed 32-bit values, so the whole image must fit
        // that range.
        if (m_W.Size() > size_t(std::numeric_limits<int32_t>::max())) Report("the script image is too large");
        out.append(m_W.Buffer());
        return m_Ok;
    }

private:
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        m_Ok = false;
        // A longer message is cut to fit, as vsnprintf never writes past the size it is given.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        ShowMessageBoxF("Error", "quest.xml: %s", text);
    }

    size_t Pos() const { return m_W.Size(); }
    // Overwrites two bytes already in the buffer, low byte first. The position must be one written
    // earlier, because the buffer is not grown here.
    void PatchU16(size_t pos, uint32_t v) {
        std::string& b = m_W.Buffer();
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char((v >> 8) & 0xFF);
    }
    void PatchI32(size_t pos, size_t v) { m_W.PatchU32(pos, uint32_t(v)); }
    // A 16-bit field: a value that does not fit is reported, never cut.
    void PatchField16(size_t pos, size_t v, const char* what, const CSettingsGroup& block) {
        if (v > 0xFFFF) {
            Report("%s of <%s guid=\"%s\"> is %zu, more than a 16-bit field holds", what, block.GetName().c_str(),
                   block.GetAttribute(Key("guid")).c_str(), v);
            // The 0 only keeps the write in range. The error has already made the result false,
            // and Compile throws such an image away.
            v = 0;
        }
        PatchU16(pos, uint32_t(v));
    }

    // Every name takes a record of the same size whatever its length, which is what keeps the
    // fixed offsets in the heads true. A name that is too long is therefore replaced by an empty
    // record rather than left out.
    void Name(std::string_view text) {
        if (text.size() > 87) {
            Report("the name '%.*s...' is longer than 87 characters", 40, text.data());
            text = {};
        }
        m_W.WriteFixedString(CFixedString(text));
    }
    void Name(const CSettingsGroup& e, const char* attribute) { Name(e.GetAttribute(Key(attribute))); }

    // The head is a 96-byte name followed by the scene count at 96, the block count at 100 and the
    // size at 104. All three are known only after the scenes are written, and the size includes
    // the head.
    void Level(const CSettingsGroup& level) {
        size_t start = Pos();
        Name(level, "id");
        m_W.WriteI32(0);
        m_W.WriteI32(0);
        m_W.WriteI32(0);
        int scenes = 0, blocks = 0;
        for (const auto& child : level.GetChildren()) {
            if (child->GetName().View() == "scene") {
                blocks += Scene(*child);
                ++scenes;
            } else if (child->GetName().View() == "group") {
                // Scenes in a group are written flat beside the others, so the image keeps no
                // trace of the group. Each child of the group is taken as a scene whatever its
                // element is called.
                for (const auto& member : child->GetChildren()) {
                    blocks += Scene(*member);
                    ++scenes;
                }
            }
        }
        PatchI32(start + 96, size_t(scenes));
        PatchI32(start + 100, size_t(blocks));
        PatchI32(start + 104, Pos() - start);
    }

    // One scene script record; the number of its blocks.
    int Scene(const CSettingsGroup& scene) {
        const std::string& guidText = scene.GetAttribute(Key("guid"));
        // The structure only names the scene; its scripts are in a separate scene_content element
        // under the root with the same guid. A scene without one still gets a record, with every
        // count 0 and each end equal to the head size.
        const CSettingsGroup* content =
            m_Root->FindChildByAttribute(Key("scene_content"), Key("guid"), std::string_view(guidText));
        const CSettingsGroup* scripts = content ? content->FindChild(Key("scripts")) : nullptr;
        size_t start = Pos();
        m_W.WriteI64(int64_t(ParseGuid(guidText)));
        m_W.WriteZeros(kSceneHeadSize - 8);
        int total = 0;
        // Blocks are stored in one list per kind, in the order of the kinds, so the children are
        // gone through again for each kind. A block record does not hold its kind; the list it is
        // in tells it.
        for (int kind = 0; kind < kBlockKindCount; ++kind) {
            int count = 0;
            if (scripts) {
                const std::string_view element = kBlockElements[kind];
                for (const auto& child : scripts->GetChildren()) {
                    if (child->GetName().View() == element) {
                        Block(kind, *child);
                        ++count;
                    }
                    // Blocks are also taken from the column elements of each child. A group with
                    // two actions in its columns thus adds one record to the group list and two to
                    // the action list, while the group itself stores just their guids.
                    for (const auto& column : child->GetChildren()) {
                        if (column->GetName().View() != "column") continue;
                        for (const auto& member : column->GetChildren())
                            if (member->GetName().View() == element) {
                                Block(kind, *member);
                                ++count;
                            }
                    }
                }
            }
            PatchI32(start + kSceneCountOffsets[kind], size_t(count));
            // The end is counted from the start of the scene record. It is also where the next
            // kind's list starts, so an empty list repeats the end before it.
            PatchI32(start + kSceneEndOffsets[kind], Pos() - start);
            total += count;
        }
        return total;
    }

    // The guids of the children of the first child element named list.
    size_t GuidList(const CSettingsGroup& block, const char* list) {
        // Each child writes one guid, so the returned count matches the bytes written. A missing
        // list writes nothing and counts as 0, the same as an empty one.
        const CSettingsGroup* holder = block.FindChild(Key(list));
        if (!holder) return 0;
        for (const auto& child : holder->GetChildren()) m_W.WriteI64(int64_t(ParseGuid(child->GetAttribute(Key("guid")))));
        return holder->GetChildren().size();
    }
    // The tree of the first child of the holder element; false when none.
    bool HolderTree(const CSettingsGroup& block, const char* holder) {
        // Only the first child of the holder is compiled. Several commands have to be wrapped in
        // one sequence or parallel element. The caller turns the result into a flag, as a missing
        // tree leaves no bytes behind.
        const CSettingsGroup* h = block.FindChild(Key(holder));
        const CSettingsGroup* first = h ? h->GetFirstChild() : nullptr;
        if (!first) return false;
        Tree(*first, 0);
        return true;
    }

    // Writes one record for each commands child: the active object's name, the size at 96, a tree
    // field at 100 and then the tree. The count goes to countPos, as 32 bits when wide is set and
    // as 16 bits otherwise, to suit the head of the calling block.
    void Groups(const CSettingsGroup& block, size_t countPos, bool wide) {
        size_t count = 0;
        for (const auto& child : block.GetChildren()) {
            if (child->GetName().View() != "commands") continue;
            size_t start = Pos();
            Name(*child, "active_object");
            m_W.WriteI32(0);
            m_W.WriteI32(0);
            // A commands element without children still gets a record and is counted, with its
            // tree field left 0.
            if (const CSettingsGroup* first = child->GetFirstChild()) {
                Tree(*first, 0);
                PatchI32(start + 100, 1);
            }
            PatchI32(start + 96, Pos() - start);
            ++count;
        }
        if (wide) PatchI32(countPos, count);
        else PatchField16(countPos, count, "the number of commands groups", block);
    }

    // The common head is the guid, the size at 8 and the name at 12, padded to kBlockBaseSize. The
    // fixed fields of the kind follow, then its variable parts. The order of the calls in each
    // case is the order of the bytes, so moving a call changes the format.
    void Block(int kind, const CSettingsGroup& e) {
        size_t start = Pos();
        m_W.WriteI64(int64_t(ParseGuid(e.GetAttribute(Key("guid")))));
        m_W.WriteI32(0);
        Name(e, "id");
        m_W.WriteZeros(kBlockBaseSize - 108);
        // The guids are written while the argument is evaluated, and their number is then patched
        // into the 16-bit field at the given offset from the block start.
        auto list16 = [&](size_t at, const char* name) {
            PatchField16(start + at, GuidList(e, name), "the number of guids in a list", e);
        };
        switch (BlockKind(kind)) {
            case BlockKind::Action: {
                Name(e, "object");
                Name(e, "active_object");
                m_W.WriteZeros(8);
                uint16_t flags = e.GetAttribute(Key("ignored_by_hint")) == "true" ? kActionIgnoredByHint : 0;
                list16(304, "condition_inputs");
                list16(306, "unblock_inputs");
                // Flags for the trees are collected as the trees are written and patched in
                // afterwards, since only then is it known which of them exist.
                if (HolderTree(e, "correct_commands")) flags |= kActionCorrect;
                if (HolderTree(e, "incorrect_commands")) flags |= kActionIncorrect;
                PatchU16(start + 308, flags);
                Groups(e, start + 310, false);
                break;
            }
            case BlockKind::Environment:
                Name(e, "object");
                m_W.WriteZeros(8);
                list16(208, "unblock_inputs");
                list16(210, "block_inputs");
                Groups(e, start + 212, true);
                break;
            case BlockKind::AutoAction:
                m_W.WriteZeros(8);
                if (HolderTree(e, "commands")) PatchU16(start + 114, kAutoHasTree);
                list16(112, "unblock_inputs");
                break;
            case BlockKind::Scene: {
                Name(e, "object");
                Name(e, "scene");
                m_W.WriteZeros(8);
                uint16_t flags = 0;
                list16(304, "unblock_inputs");
                list16(308, "block_inputs");
                if (HolderTree(e, "preopen_commands")) flags |= kScenePreopen;
                // Patched whether or not a postopen tree follows, because the validator compares
                // it with the end of the preopen tree in both cases. Being 16 bits, it limits all
                // that comes before the postopen tree to 65535 bytes.
                PatchField16(start + 310, Pos() - start, "the postopen offset", e);
                if (HolderTree(e, "postopen_commands")) flags |= kScenePostopen;
                PatchU16(start + 306, flags);
                break;
            }
            case BlockKind::Minigame: {
                Name(e, "minigame");
                m_W.WriteZeros(16);
                // These flags are a 32-bit field at 216, unlike the 16-bit flags of the other
                // blocks.
                int32_t flags = e.GetAttribute(Key("ignored_by_hint")) == "true" ? kMinigameIgnoredByHint : 0;
                size_t arguments = 0;
                if (const CSettingsGroup* holder = e.FindChild(Key("arguments")))
                    for (const auto& a : holder->GetChildren()) {
                        Name(*a, "key");
                        Name(*a, "value");
                        ++arguments;
                    }
                PatchField16(start + 214, arguments, "the number of arguments", e);
                list16(208, "condition_inputs");
                list16(210, "unblock_inputs");
                // Like the postopen offset, this is stored even when there is no tree, and a block
                // with many arguments can overflow it.
                PatchField16(start + 212, Pos() - start, "the command tree offset", e);
                if (HolderTree(e, "commands")) flags |= kMinigameHasTree;
                PatchI32(start + 216, size_t(uint32_t(flags)));
                break;
            }
            case BlockKind::SceneEvent: {
                // The empty name fills bytes 112 to 207, so the counts and flags sit at 208 and
                // 210. The validator checks it as a name record like the rest.
                Name("");
                m_W.WriteZeros(8);
                // Only the exact value open sets the bit; a missing or different event leaves it
                // clear.
                uint16_t flags = e.GetAttribute(Key("event")) == "open" ? kEventOnOpen : 0;
                list16(208, "unblock_inputs");
                if (HolderTree(e, "commands")) flags |= kEventHasTree;
                PatchU16(start + 210, flags);
                break;
            }
            case BlockKind::Group:
            case BlockKind::Cycle: {
                bool cycle = BlockKind(kind) == BlockKind::Cycle;
                m_W.WriteZeros(8);
                list16(112, "unblock_inputs");
                list16(114, "block_inputs");
                if (cycle) list16(116, "loop_blocks");
                size_t members = 0;
                // Members of all columns go into one list in document order, and the borders
                // between columns are not kept. The blocks themselves are written by Scene; here
                // only their guids are.
                for (const auto& column : e.GetChildren()) {
                    if (column->GetName().View() != "column") continue;
                    for (const auto& m : column->GetChildren()) {
                        m_W.WriteI64(int64_t(ParseGuid(m->GetAttribute(Key("guid")))));
                        ++members;
                    }
                }
                if (cycle) PatchField16(start + 118, members, "the number of members", e);
                else PatchI32(start + 116, members);
                break;
            }
            case BlockKind::Or: {
                m_W.WriteZeros(8);
                PatchI32(start + 112, GuidList(e, "inputs"));
                break;
            }
        }
        PatchI32(start + 8, Pos() - start);
    }

    // Writes a command and its children, each record starting with its size and its kind. A
    // container then has a child count and the child records; a leaf has its name, an argument
    // count at 104 and the arguments from 108.
    void Tree(const CSettingsGroup& e, int depth) {
        // The validator has the same limit, so a deeper tree could not be loaded anyway. Returning
        // here also bounds the recursion.
        if (depth >= kMaxTreeDepth) {
            Report("a command tree is nested deeper than %d levels", kMaxTreeDepth);
            return;
        }
        size_t start = Pos();
        std::string_view name = e.GetName().View();
        if (name == "parallel" || name == "sequence") {
            m_W.WriteI32(0);
            m_W.WriteI32(name == "parallel" ? kParallel : kSequence);
            m_W.WriteI32(int32_t(e.GetChildren().size()));
            for (const auto& child : e.GetChildren()) Tree(*child, depth + 1);
        } else {
            m_W.WriteI32(0);
            m_W.WriteI32(kLeaf);
            Name(name);
            std::vector<std::pair<std::string_view, std::string_view>> arguments;
            auto sorted = [](const CSettingsGroup& g) {
                std::vector<std::pair<std::string_view, std::string_view>> a;
                for (int i = 0; i < g.GetAttributeCount(); ++i)
                    a.emplace_back(g.GetAttributeName(i).View(), g.GetAttributeValue(i));
                // Sorting makes the arguments independent of the order of the attributes in the
                // XML.
                std::stable_sort(a.begin(), a.end(), [](auto& x, auto& y) { return x.first < y.first; });
                return a;
            };
            arguments = sorted(e);
            for (const auto& child : e.GetChildren()) {
                auto a = sorted(*child);
                // A child element of a leaf adds one argument, its first attribute by name; one
                // without attributes adds none. These come after the leaf's own arguments in
                // document order, so the list as a whole need not be sorted.
                if (!a.empty()) arguments.push_back(a.front());
            }
            m_W.WriteI32(int32_t(arguments.size()));
            for (auto& [n, v] : arguments) {
                Name(n);
                Name(v);
            }
            // A leaf keeps room for at least one argument, which kLeafSize counts in. Without
            // these zeros a leaf with no arguments would be shorter than the validator's smallest
            // leaf.
            if (arguments.empty()) m_W.WriteZeros(kArgumentSize);
        }
        PatchI32(start, Pos() - start);
    }

    CByteWriter m_W;
    const CSettingsGroup* m_Root = nullptr;
    bool m_Ok = true;
};

// ---------------------------------------------------------------- validator

class CScriptValidator {
public:
    // Only borrows the data, which must outlive the validator. Positions are 64-bit so that adding
    // a stored size or count cannot wrap around before it is compared with an end.
    CScriptValidator(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // Levels follow the magic up to the end of the data. A level that passes moves pos on by its
    // size, which is at least the head size, so the loop comes to an end.
    bool Image() {
        CByteReader r(m_Data, m_Size);
        if (r.ReadU32() != kScriptMagic || !r.Ok()) return Fail("wrong magic");
        uint64_t pos = 4;
        while (pos < m_Size) {
            if (!Level(pos)) return false;
        }
        return true;
    }
    const std::string& Why() const { return m_Why; }

private:
    // Keeps the reason for the first failure, since the callers return at once and check nothing
    // further.
    bool Fail(std::string why) {
        m_Why = std::move(why);
        return false;
    }
    std::string At(const char* what, uint64_t pos) { return std::string(what) + " at " + std::to_string(pos); }

    bool Name(uint64_t pos) {
        CByteReader r(m_Data, m_Size);
        CFixedString name;
        if (!r.Seek(pos) || !ReadNameRecord(r, name)) return Fail(At("bad name record", pos));
        return true;
    }
    // The cast to 32 bits loses nothing because ValidateScriptImage refuses larger images first.
    // Neither reader checks its position, so the head around the field must have been checked
    // before.
    uint16_t U16(uint64_t pos) { return ReadU16At(m_Data, uint32_t(pos)); }
    int32_t I32(uint64_t pos) { return ReadI32At(m_Data, uint32_t(pos)); }

    // A record of at least min bytes at pos whose stored size lies inside end.
    bool Sized(uint64_t pos, uint64_t sizeAt, uint32_t min, uint64_t end, uint32_t& size, const char* what) {
        // The size field itself must lie inside the parent before it can be read.
        if (pos + sizeAt + 4 > end) return Fail(At(what, pos) + " runs past its parent");
        int32_t s = I32(pos + sizeAt);
        // A negative size is below min and fails here too. The minimum is what lets the callers
        // read fixed head fields afterwards.
        if (s < int32_t(min) || pos + uint64_t(s) > end) return Fail(At(what, pos) + " has a bad size");
        size = uint32_t(s);
        return true;
    }

    // Moves pos to the next record only on success; the other record checks below do the same. The
    // scene records must fill the level exactly, with no gap and no spare bytes.
    bool Level(uint64_t& pos) {
        uint32_t size = 0;
        if (pos + kLevelHeadSize > m_Size) return Fail(At("level record", pos) + " is truncated");
        if (!Sized(pos, 104, kLevelHeadSize, m_Size, size, "level record") || !Name(pos)) return false;
        int32_t scenes = I32(pos + 96), blocks = I32(pos + 100);
        if (scenes < 0 || blocks < 0) return Fail(At("level record", pos) + " has a negative count");
        uint64_t end = pos + size, at = pos + kLevelHeadSize;
        // The sum is 64 bits wide so that adding up the scenes' counts cannot overflow before it
        // is compared with the stored total.
        int64_t sum = 0;
        for (int32_t i = 0; i < scenes; ++i) {
            int count = 0;
            if (!Scene(at, end, count)) return false;
            sum += count;
        }
        if (at != end) return Fail(At("level record", pos) + " does not end with its scene records");
        if (sum != blocks) return Fail(At("level record", pos) + " counts other blocks than its scenes hold");
        pos = end;
        return true;
    }

    bool Scene(uint64_t& pos, uint64_t parentEnd, int& blocks) {
        if (pos + kSceneHeadSize > parentEnd) return Fail(At("scene script record", pos) + " is truncated");
        uint32_t size = 0;
        if (!Sized(pos, 76, kSceneHeadSize, parentEnd, size, "scene script record")) return false;
        uint64_t listStart = pos + kSceneHeadSize;
        for (int kind = 0; kind < kBlockKindCount; ++kind) {
            int32_t count = I32(pos + kSceneCountOffsets[kind]);
            int32_t end = I32(pos + kSceneEndOffsets[kind]);
            // Ends may not go backwards: each must be at or after the end of the list before it
            // and inside the record. Equal ends are fine and mean an empty list.
            if (count < 0 || end < 0 || pos + uint64_t(end) < listStart || uint32_t(end) > size)
                return Fail(At("scene script record", pos) + " has an inconsistent list");
            uint64_t listEnd = pos + uint64_t(end), at = listStart;
            for (int32_t i = 0; i < count; ++i)
                if (!Block(kind, at, listEnd)) return false;
            // The count and the end describe the same list, so the walk over count blocks must
            // stop exactly at the end.
            if (at != listEnd) return Fail(At("block list", listStart) + " does not end where its record says");
            blocks += count;
            listStart = listEnd;
        }
        if (listStart != pos + size) return Fail(At("scene script record", pos) + " has bytes after its lists");
        pos += size;
        return true;
    }

    bool List(uint64_t& at, uint64_t count, uint64_t end) {
        // The count comes from at most a 32-bit field, so count * 8 fits easily in 64 bits.
        if (at + count * 8 > end) return Fail(At("guid list", at) + " runs past its block");
        at += count * 8;
        return true;
    }
    bool OptionalTree(uint64_t& at, bool present, uint64_t end) {
        if (!present) return true;
        return Tree(at, end, 0);
    }
    bool Groups(uint64_t& at, int64_t count, uint64_t end) {
        for (int64_t i = 0; i < count; ++i) {
            uint32_t size = 0;
            if (at + kGroupHeadSize > end) return Fail(At("commands group", at) + " is truncated");
            if (!Sized(at, 96, kGroupHeadSize, end, size, "commands group") || !Name(at)) return false;
            int32_t hasTree = I32(at + 100);
            uint64_t tree = at + kGroupHeadSize, groupEnd = at + size;
            // Only 0 and 1 are accepted. With 0 the tree position stays at the end of the head, so
            // the test below then requires the group to be just its head.
            if (hasTree == 1) {
                if (!Tree(tree, groupEnd, 0)) return false;
            } else if (hasTree != 0) {
                return Fail(At("commands group", at) + " has a bad tree field");
            }
            if (tree != groupEnd) return Fail(At("commands group", at) + " does not end with its tree");
            at = groupEnd;
        }
        return true;
    }

    // The kind comes from the list being walked and selects the head size and the offsets. The
    // head must fit before any field is read, and the variable parts must then end exactly at the
    // stored size.
    bool Block(int kind, uint64_t& pos, uint64_t parentEnd) {
        uint32_t head = kBlockHeadSizes[kind];
        if (pos + head > parentEnd) return Fail(At("block record", pos) + " is truncated");
        uint32_t size = 0;
        if (!Sized(pos, 8, head, parentEnd, size, "block record") || !Name(pos + 12)) return false;
        uint64_t end = pos + size, at = pos + head;
        bool ok = true;
        switch (BlockKind(kind)) {
            case BlockKind::Action: {
                uint16_t flags = U16(pos + 308);
                // The parts are walked in file order and each one moves at, so the order of these
                // terms matters. The chain stops at the first failure, leaving its reason in
                // place.
                ok = Name(pos + 112) && Name(pos + 208) && List(at, U16(pos + 304), end) &&
                     List(at, U16(pos + 306), end) && OptionalTree(at, flags & kActionCorrect, end) &&
                     OptionalTree(at, flags & kActionIncorrect, end) && Groups(at, U16(pos + 310), end);
                break;
            }
            case BlockKind::Environment: {
                int32_t groups = I32(pos + 212);
                if (groups < 0) return Fail(At("block record", pos) + " has a negative group count");
                ok = Name(pos + 112) && List(at, U16(pos + 208), end) && List(at, U16(pos + 210), end) &&
                     Groups(at, groups, end);
                break;
            }
            case BlockKind::AutoAction:
                ok = OptionalTree(at, U16(pos + 114) & kAutoHasTree, end) && List(at, U16(pos + 112), end);
                break;
            case BlockKind::Scene: {
                uint16_t flags = U16(pos + 306);
                ok = Name(pos + 112) && Name(pos + 208) && List(at, U16(pos + 304), end) &&
                     List(at, U16(pos + 308), end) && OptionalTree(at, flags & kScenePreopen, end);
                // The layout function jumps to this offset without walking the preopen tree, so it
                // must equal the position reached by walking.
                if (ok && pos + U16(pos + 310) != at) return Fail(At("block record", pos) + " has a bad postopen offset");
                ok = ok && OptionalTree(at, flags & kScenePostopen, end);
                break;
            }
            case BlockKind::Minigame: {
                uint16_t arguments = U16(pos + 214);
                if (!Name(pos + 112)) return false;
                for (uint16_t i = 0; i < arguments && ok; ++i) {
                    // Tested for each argument, so a large count fails at the first argument that
                    // does not fit.
                    if (at + kArgumentSize > end) return Fail(At("argument", at) + " runs past its block");
                    ok = Name(at) && Name(at + kNameSize);
                    at += kArgumentSize;
                }
                ok = ok && List(at, U16(pos + 208), end) && List(at, U16(pos + 210), end);
                // Required even when the tree flag is clear, matching the compiler, which stores
                // the offset in both cases.
                if (ok && pos + U16(pos + 212) != at) return Fail(At("block record", pos) + " has a bad tree offset");
                ok = ok && OptionalTree(at, I32(pos + 216) & kMinigameHasTree, end);
                break;
            }
            case BlockKind::SceneEvent:
                ok = Name(pos + 112) && List(at, U16(pos + 208), end) &&
                     OptionalTree(at, U16(pos + 210) & kEventHasTree, end);
                break;
            case BlockKind::Group: {
                int32_t members = I32(pos + 116);
                // Refused before the cast to unsigned, which would turn a negative count into a
                // huge one.
                if (members < 0) return Fail(At("block record", pos) + " has a negative member count");
                ok = List(at, U16(pos + 112), end) && List(at, U16(pos + 114), end) && List(at, uint64_t(members), end);
                break;
            }
            case BlockKind::Cycle:
                ok = List(at, U16(pos + 112), end) && List(at, U16(pos + 114), end) && List(at, U16(pos + 116), end) &&
                     List(at, U16(pos + 118), end);
                break;
            case BlockKind::Or: {
                int32_t inputs = I32(pos + 112);
                if (inputs < 0) return Fail(At("block record", pos) + " has a negative input count");
                ok = List(at, uint64_t(inputs), end);
                break;
            }
        }
        if (!ok) return false;
        if (at != end) return Fail(At("block record", pos) + " does not end where its size says");
        pos = end;
        return true;
    }

    // Checks one record and, for a container, its children, each bounded by the end of the
    // container and not just of the block. The depth limit keeps a deeply nested image from
    // exhausting the stack.
    bool Tree(uint64_t& pos, uint64_t parentEnd, int depth) {
        if (depth >= kMaxTreeDepth) return Fail(At("command tree", pos) + " is nested too deep");
        if (pos + 8 > parentEnd) return Fail(At("command record", pos) + " is truncated");
        uint32_t size = 0;
        if (!Sized(pos, 0, 8, parentEnd, size, "command record")) return false;
        int32_t kind = I32(pos + 4);
        uint64_t end = pos + size;
        if (kind == kParallel || kind == kSequence) {
            if (size < kContainerSize) return Fail(At("container", pos) + " is truncated");
            int32_t children = I32(pos + 8);
            if (children < 0) return Fail(At("container", pos) + " has a negative child count");
            uint64_t at = pos + kContainerSize;
            for (int32_t i = 0; i < children; ++i)
                if (!Tree(at, end, depth + 1)) return false;
            if (at != end) return Fail(At("container", pos) + " does not end with its children");
        } else if (kind == kLeaf) {
            if (size < kLeafSize) return Fail(At("leaf", pos) + " is truncated");
            // Read as unsigned, so a negative count becomes a very large one and then fails the
            // size comparison.
            uint32_t arguments = uint32_t(I32(pos + 104));
            // kLeafSize already holds one argument, so only those beyond the first add to it: 0
            // and 1 arguments both need kLeafSize, and 3 need kLeafSize + 2 * kArgumentSize.
            uint64_t want = kLeafSize + (arguments > 1 ? uint64_t(arguments - 1) * kArgumentSize : 0);
            if (want != size) return Fail(At("leaf", pos) + " has a size other than its arguments need");
            if (!Name(pos + 8)) return false;
            for (uint32_t i = 0; i < arguments; ++i) {
                uint64_t a = pos + 108 + uint64_t(i) * kArgumentSize;
                if (!Name(a) || !Name(a + kNameSize)) return false;
            }
        } else {
            return Fail(At("command record", pos) + " has kind " + std::to_string(kind));
        }
        pos = end;
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    std::string m_Why;
};

}  // namespace

// Each call uses a fresh compiler, so errors and positions do not carry over. The result is false
// if anything was reported, though out may have grown by then.
bool CompileScriptDocument(const CSettingsGroup& document, std::string& out) {
    return CScriptCompiler().Document(document, out);
}

// why may be null, and it is written only on failure. The size limit comes first because the
// validator's field readers use 32-bit offsets.
bool ValidateScriptImage(const uint8_t* data, size_t size, std::string* why) {
    if (!data || size > size_t(std::numeric_limits<int32_t>::max())) {
        if (why) *why = "no image or an image too large";
        return false;
    }
    CScriptValidator v(data, size);
    bool ok = v.Image();
    if (!ok && why) *why = v.Why();
    return ok;
}

// ---------------------------------------------------------------- holder

CScriptData& CScriptData::Instance() {
    // The initializer runs once, on the first call, and the object is not deleted afterwards. The
    // factory is thus installed only when something first asks for the instance.
    static CScriptData* instance = [] {
        // Worlds built from now on ask the held image for their script.
        SetQuestScriptFactory(&CreateQuestScriptForWorld);
        return new CScriptData();
    }();
    return *instance;
}

// Pointers from FindLevel, and views made from them, point into the image and are invalid after
// this. Loading and compiling call it first, so they invalidate them as well.
void CScriptData::Release() {
    m_Image.reset();
    m_Size = 0;
    m_Compiled = false;
}

// The old image is dropped before the new one is checked, so a refusal leaves the holder empty
// rather than with the previous script. On success the data is copied, and the caller may free its
// own at once.
bool CScriptData::LoadImage(const uint8_t* data, size_t size) {
    Release();
    std::string why;
    if (!ValidateScriptImage(data, size, &why)) {
        // The exact reason goes to the log only; the message box shows a general text.
        kw::core::CLog::Instance().Print("quest", kw::core::kLogDetail,
                                         "quest_script.bindump refused: %s", why.c_str());
        ShowMessageBoxF("Error", "quest_script.bindump has incompatible version.");
        return false;
    }
    m_Image.reset(new uint8_t[size]);
    std::memcpy(m_Image.get(), data, size);
    m_Size = size;
    return true;
}

bool CScriptData::Compile(const CSettingsGroup& document) {
    Release();
    std::string image;
    if (!CompileScriptDocument(document, image)) {
        kw::core::CLog::Instance().Print("quest", kw::core::kLogDetail, "quest.xml: the script image was not made");
        return false;
    }
    std::string why;
    // The compiler's own output passes the same check as a loaded image, so a mismatch between the
    // compiler and the validator shows up here and not later while blocks are read.
    if (!ValidateScriptImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &why)) {
        kw::core::CLog::Instance().Print("quest", kw::core::kLogDetail,
                                         "quest.xml: the compiled script image is bad: %s", why.c_str());
        return false;
    }
    m_Image.reset(new uint8_t[image.size()]);
    std::memcpy(m_Image.get(), image.data(), image.size());
    m_Size = image.size();
    // Marks the image as made from XML, which is what Dump requires.
    m_Compiled = true;
    return true;
}

void CScriptData::Load() {
    Release();
    auto& pack = kw::core::CGamePack::Instance();
    uint32_t size = 0;
    // The ready-made image takes precedence over the XML. If it is there but is refused, the
    // function still returns without trying quest.xml, and the holder stays empty.
    if (const uint8_t* data = pack.LoadFile("properties/quest_script.bindump", &size)) {
        LoadImage(data, size);
        pack.FreeFile(data);
        return;
    }
    kw::core::CSettings document;
    document.LoadXml("properties/quest.xml");
    Compile(document);
}

// Goes from level to level by their stored sizes, starting after the 4-byte magic. The image was
// validated, so the steps land exactly on its end. If two levels share a name, the first is
// returned; an empty holder or an unknown name gives null.
const uint8_t* CScriptData::FindLevel(std::string_view levelName) const {
    if (!m_Size) return nullptr;
    size_t pos = 4;
    while (pos < m_Size) {
        LevelRecordView level{m_Image.get() + pos};
        if (level.Id() == levelName) return level.p;
        pos += level.Size();
    }
    return nullptr;
}

// Writes the image byte for byte, in the form LoadImage reads. An image that came from the pack is
// not written, and the result is then false.
bool CScriptData::Dump(const char* path) const {
    if (!m_Size || !m_Compiled) return false;
    return kw::core::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(m_Image.get()), m_Size));
}

const char16_t* GetEngineVersion() { return u"Veldrin Framework Quest Engine 2.1.2:14090 (stable, branches)"; }

}  // namespace qe::scripts
