// The script image reader on arbitrary bytes; an accepted image is walked
// through every level, scene record, block, guid list, group, command tree
// and argument, as the runtime reads them.
#include "core/Log.h"
#include "quest/ScriptData.h"

#include <cstddef>
#include <cstdint>

using namespace qe::scripts;

// The helpers below add what they read to this sum, so that walking the image touches its bytes;
// the total is not checked.
static uint64_t g_Sum = 0;

// Reads the first and last byte, which proves both ends of the view readable. A one-letter "A"
// adds 65 twice, 130 in all; an empty view adds 0, as it has no last byte.
static void Name(std::string_view s) { g_Sum += s.size() ? uint8_t(s[0]) + uint8_t(s.back()) : 0; }
static void List(const GuidList& l) {
    for (int i = 0; i < l.count; ++i) g_Sum += l.At(i);
}
// Visits a command tree depth first. An absent tree is a false view and ends at once; a leaf gives
// its keyword and arguments, and any other node only its children.
static void Tree(CommandView c) {
    if (!c) return;
    g_Sum += c.Size();
    if (c.Kind() == kLeaf) {
        Name(c.Keyword());
        for (int i = 0; i < c.ArgumentCount(); ++i) {
            Name(c.Argument(i).Name());
            Name(c.Argument(i).Value());
        }
        return;
    }
    CommandView child = c.FirstChild();
    // Next also runs after the last child, but the view it gives is not visited: with 2 children
    // it is called twice and only the first result is used.
    for (int i = 0; i < c.ChildCount(); ++i, child = child.Next()) Tree(child);
}
static void Groups(GroupView g, int count) {
    for (int i = 0; i < count; ++i, g = g.Next()) {
        Name(g.ActiveObject());
        Tree(g.Tree());
    }
}

// The kind is not read from the block: it is the index of the scene's list the block came from,
// and it selects the layout used to find the block's parts.
static void Block(int kind, BlockView b) {
    Name(b.Id());
    switch (BlockKind(kind)) {
        case BlockKind::Action: {
            ActionLayout l = GetActionLayout(b);
            List(l.conditions), List(l.unblocks), Tree(l.correct), Tree(l.incorrect), Groups(l.firstGroup, l.groupCount);
            break;
        }
        case BlockKind::Environment: {
            EnvironmentLayout l = GetEnvironmentLayout(b);
            List(l.unblocks), List(l.blocks), Groups(l.firstGroup, l.groupCount);
            break;
        }
        case BlockKind::AutoAction: {
            AutoActionLayout l = GetAutoActionLayout(b);
            Tree(l.tree), List(l.unblocks);
            break;
        }
        case BlockKind::Scene: {
            SceneBlockLayout l = GetSceneBlockLayout(b);
            Name(b.Name(112)), Name(b.Name(208)), List(l.unblocks), List(l.blocks), Tree(l.preopen), Tree(l.postopen);
            break;
        }
        case BlockKind::Minigame: {
            MinigameLayout l = GetMinigameLayout(b);
            // Arguments lie one after another at a fixed size, so argument i starts i *
            // kArgumentSize past the first.
            for (int i = 0; i < l.argumentCount; ++i) Name(ArgumentView{l.arguments + i * kArgumentSize}.Value());
            List(l.conditions), List(l.unblocks), Tree(l.tree);
            break;
        }
        case BlockKind::SceneEvent: {
            SceneEventLayout l = GetSceneEventLayout(b);
            List(l.unblocks), Tree(l.tree);
            break;
        }
        case BlockKind::Group:
        case BlockKind::Cycle: {
            // Both kinds share one layout reader, and the flag tells it which of the two it has.
            GroupLayout l = GetGroupLayout(b, BlockKind(kind) == BlockKind::Cycle);
            List(l.unblocks), List(l.blocks), List(l.loops), List(l.members);
            break;
        }
        case BlockKind::Or: List(GetOrInputs(b)); break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::core::SetMessageBoxesSuppressed(true);
    CScriptData& scripts = CScriptData::Instance();
    if (!scripts.LoadImage(data, size)) return 0;
    const uint8_t* image = scripts.GetImage();
    // The first level record starts 4 bytes into the image, and each further one follows directly
    // after the one before.
    size_t pos = 4;
    while (pos < scripts.GetSize()) {
        LevelRecordView level{image + pos};
        // Every level met in the walk must also be found by its id; a miss means that lookup and
        // walk disagree about an accepted image.
        if (scripts.FindLevel(level.Id()) == nullptr) __builtin_trap();
        SceneRecordView scene = level.FirstScene();
        for (int s = 0; s < level.SceneCount(); ++s, scene = scene.Next())
            for (int kind = 0; kind < kBlockKindCount; ++kind) {
                BlockView b = scene.First(kind);
                for (int i = 0; i < scene.Count(kind); ++i, b = b.Next()) Block(kind, b);
            }
        // A record of 100 bytes at 4 puts the next at 104. The loop ends only if accepted records
        // have a size above zero.
        pos += level.Size();
    }
    // The script data is a shared instance, so the image is dropped before the next input.
    scripts.Release();
    return 0;
}
