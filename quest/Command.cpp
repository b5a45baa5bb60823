/*
 * Command records become running commands here, and the built-in commands do their work.
 * CreateCommand picks a container by the record's kind or a leaf through the keyword registry, and
 * containers call it again for their children, so a tree unfolds recursively. A command takes its
 * first effect in its constructor and may be finished there; otherwise each Update takes the frame
 * delta off its remaining time. A command that cannot be made, or whose arguments do not fit,
 * counts as finished, so it never holds up its container.
 */
#include "quest/Command.h"

#include "core/Log.h"
#include "core/TimeManager.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"
#include "sound/AudioManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qe::scripts {

namespace {
int32_t (*g_DeltaSource)() = nullptr;

// A decimal number in the C format; malformed text reads as 0.
double Decimal(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over by
    // hand.
    if (p < end && *p == '+') ++p;
    double v = 0.0;
    auto [next, ec] = std::from_chars(p, end, v);
    // Text after a number is ignored, so "250ms" reads as 250. Infinity, NaN and values out of
    // range give 0.
    if (ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}
// Cuts toward zero, 1500.9 to 1500. The limits are tested first because converting a double
// outside the int32_t range is undefined.
int32_t Truncated(double v) {
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int32_t(v);
}
int32_t Integer(std::string_view text) {
    int32_t v = 0;
    const char* p = text.data();
    if (!text.empty() && *p == '+') ++p;
    // On failure or overflow from_chars leaves v untouched, so the result is 0; "12.7" stops at
    // the point and gives 12.
    std::from_chars(p, text.data() + text.size(), v);
    return v;
}
// A string_view need not end in a null character, so names are copied before c_str(). The copy
// lives only until the end of the full expression, long enough for the call it is passed to.
std::string Text(std::string_view v) { return std::string(v); }
}  // namespace

int32_t GetCommandFrameDelta() {
    return g_DeltaSource ? g_DeltaSource() : kw::core::CTimeManager::Instance().GetFrameDelta();
}
void SetCommandFrameDeltaSource(int32_t (*source)()) { g_DeltaSource = source; }

// Splits at the first slash and then at the first dot after it: "hall/shelf.key" is child "key" of
// group "shelf" in scene "hall". A dot always means a group, so an object with a dot in its own
// name cannot be reached. The command's own scene is needed even for another scene's path, since
// it leads to the world.
CSceneObject* CCommandBase::FindObject(std::string_view path) const {
    CScene* scene = m_Scene;
    if (!scene) return nullptr;
    size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        CQuestWorld* world = scene->GetWorld();
        scene = world ? world->FindScene(Text(path.substr(0, slash)).c_str()) : nullptr;
        if (!scene) return nullptr;
        path = path.substr(slash + 1);
    }
    size_t dot = path.find('.');
    if (dot == std::string_view::npos) return scene->FindObject(Text(path).c_str());
    CSceneObject* group = scene->FindObject(Text(path.substr(0, dot)).c_str());
    // The kind is checked before the cast, as a dot may follow the name of an object that is no
    // group.
    if (!group || group->GetType() != kind::kGroup) return nullptr;
    return static_cast<CGroupObject*>(group)->FindChild(Text(path.substr(dot + 1)).c_str());
}

const CommandCreator* CCommandRegistry::Find(std::string_view keyword) const {
    // The map's transparent comparator lets the view be searched without building a string. The
    // pointer returned stays valid when other keywords are registered, because map nodes do not
    // move.
    auto it = m_Creators.find(keyword);
    return it == m_Creators.end() ? nullptr : &it->second;
}

namespace {
template <class T>
CommandCreator Builtin() {
    return [](CommandView leaf, CScene* scene, void* window) -> CommandPtr {
        return std::make_unique<T>(leaf, scene, window);
    };
}
}  // namespace

CCommandRegistry& GetCommandRegistry() {
    // Runs once, on the first call, so the built-in keywords are in place before RegisterCommand
    // adds its own. Registering one of them again replaces its creator.
    static CCommandRegistry registry = [] {
        CCommandRegistry r;
        r.Register("hide", Builtin<CHideCommand>());
        r.Register("show", Builtin<CShowCommand>());
        r.Register("sleep", Builtin<CSleepCommand>());
        r.Register("play_sound", Builtin<CPlaySoundCommand>());
        r.Register("play_animation", Builtin<CPlayAnimationCommand>());
        r.Register("stop_video", Builtin<CStopVideoCommand>());
        return r;
    }();
    return registry;
}

void RegisterCommand(std::string keyword, CommandCreator creator) {
    GetCommandRegistry().Register(std::move(keyword), std::move(creator));
}

CommandPtr CreateCommand(CommandView record, CScene* scene, void* gameWindow) {
    if (!record) return nullptr;
    switch (record.Kind()) {
        case kParallel: return std::make_unique<CParallelCommand>(record, scene, gameWindow);
        case kSequence: return std::make_unique<CSequenceCommand>(record, scene, gameWindow);
        default: break;
    }
    std::string_view keyword = record.Keyword();
    const CommandCreator* creator = GetCommandRegistry().Find(keyword);
    // An empty creator is treated like a missing one, since calling an empty std::function throws.
    if (!creator || !*creator) {
        kw::core::ShowMessageBoxF("Error", "Command is not registered: '%s'", Text(keyword).c_str());
        return nullptr;
    }
    return (*creator)(record, scene, gameWindow);
}

// ---------------------------------------------------------------- containers

CSequenceCommand::CSequenceCommand(CommandView record, CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow), m_Next(record.FirstChild()), m_Left(record.ChildCount()) {
    // The first child starts during construction, so a sequence with no children, or with only
    // instant ones, is finished before its first Update.
    StartNext();
}

// Creates children until one needs time, so a row of instant ones runs within a single frame.
// m_Left includes the running child and drops only when that child is done. For an instant hide, a
// sleep and an instant show, the constructor stops at the sleep with m_Left 2; once the sleep
// ends, the show takes it from 1 to 0 and the sequence finishes.
void CSequenceCommand::StartNext() {
    while (m_Left > 0) {
        CommandView child = m_Next;
        m_Next = child.Next();
        m_Running = CreateCommand(child, GetScene(), GetGameWindow());
        if (m_Running && !m_Running->IsFinished()) return;
        m_Running.reset();
        --m_Left;
    }
    Finish();
}

void CSequenceCommand::Update() {
    if (IsFinished() || !m_Running) return;
    m_Running->Update();
    if (!m_Running->IsFinished()) return;
    m_Running.reset();
    --m_Left;
    // The next child starts in this same frame but gets its first Update in the next one. Time
    // left over is not carried on: a sleep of 100 at 16 per frame takes seven frames.
    StartNext();
}

CParallelCommand::CParallelCommand(CommandView record, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    CommandView child = record.FirstChild();
    for (int i = 0; i < record.ChildCount(); ++i, child = child.Next()) {
        CommandPtr c = CreateCommand(child, scene, gameWindow);
        // Only children that still need time are kept; instant ones have already had their effect.
        if (c && !c->IsFinished()) m_Running.push_back(std::move(c));
    }
    if (m_Running.empty()) Finish();
}

void CParallelCommand::Update() {
    if (IsFinished()) return;
    for (size_t i = 0; i < m_Running.size();) {
        m_Running[i]->Update();
        // Erasing moves the next child to index i, so i advances only when nothing was erased.
        // Otherwise a child would miss its update.
        if (m_Running[i]->IsFinished()) m_Running.erase(m_Running.begin() + std::ptrdiff_t(i));
        else ++i;
    }
    if (m_Running.empty()) Finish();
}

// ---------------------------------------------------------------- leaves

CHideCommand::CHideCommand(CommandView leaf, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    int n = leaf.ArgumentCount();
    if (n != 1 && n != 2) { Finish(); return; }
    // The fade time is optional; without it, -1 leads to the instant branch below.
    int32_t time = n == 2 ? Truncated(Decimal(leaf.Argument(1).Value())) : -1;
    m_Object = FindObject(leaf.Argument(0).Value());
    // An object already hidden is left alone; starting the fade would set its state back to 1.
    if (!m_Object || m_Object->HasFlags(CSceneObject::kHidden)) { Finish(); return; }
    if (time <= 0) {
        m_Object->SetFadeState(-1.0f);
        m_Object->AddFlags(CSceneObject::kHidden);
        { Finish(); return; }
    }
    // Only a positive time gets here, so Update can divide by m_Total. The object is held by plain
    // pointer and must outlive the fade.
    m_Total = m_Remaining = time;
    m_Object->SetFadeState(1.0f);
}

void CHideCommand::Update() {
    if (IsFinished()) return;
    // Taking at most what remains stops the count at 0. The state falls from 1: with a total of
    // 1000 and 250 gone it is 0.75. The hidden flag comes only at the end, together with the state
    // -1 that is set when no fade runs.
    m_Remaining -= std::min(GetCommandFrameDelta(), m_Remaining);
    if (m_Remaining <= 0) {
        m_Object->SetFadeState(-1.0f);
        m_Object->AddFlags(CSceneObject::kHidden);
        Finish();
    } else {
        m_Object->SetFadeState(1.0f - float(m_Total - m_Remaining) / float(m_Total));
    }
}

CShowCommand::CShowCommand(CommandView leaf, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    int n = leaf.ArgumentCount();
    if (n != 1 && n != 2) { Finish(); return; }
    int32_t time = n == 2 ? Truncated(Decimal(leaf.Argument(1).Value())) : -1;
    m_Object = FindObject(leaf.Argument(0).Value());
    // Only a hidden object is shown. While a hide is still fading the flag is not set yet, so a
    // show started then finishes at once and the hide goes on.
    if (!m_Object || !m_Object->HasFlags(CSceneObject::kHidden)) { Finish(); return; }
    // The flag goes before the fade starts, the reverse of hiding, where it is set last.
    m_Object->RemoveFlags(CSceneObject::kHidden);
    if (time <= 0) {
        m_Object->SetFadeState(-1.0f);
        { Finish(); return; }
    }
    m_Total = m_Remaining = time;
    m_Object->SetFadeState(0.0f);
}

void CShowCommand::Update() {
    if (IsFinished()) return;
    m_Remaining -= std::min(GetCommandFrameDelta(), m_Remaining);
    if (m_Remaining <= 0) {
        m_Object->SetFadeState(-1.0f);
        Finish();
    } else {
        // Rises from 0: with a total of 1000 and 250 gone the state is 0.25.
        m_Object->SetFadeState(float(m_Total - m_Remaining) / float(m_Total));
    }
}

CSleepCommand::CSleepCommand(CommandView leaf, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    if (leaf.ArgumentCount() != 1) { Finish(); return; }
    double v = Decimal(leaf.Argument(0).Value());
    // Values from 0.1 up to 1 pass this test but truncate to 0, so they last until the first
    // Update.
    if (v < 0.1) { Finish(); return; }
    m_Remaining = Truncated(v);
}

void CSleepCommand::Update() {
    if (IsFinished()) return;
    m_Remaining -= std::min(GetCommandFrameDelta(), m_Remaining);
    if (m_Remaining <= 0) Finish();
}

CPlaySoundCommand::CPlaySoundCommand(CommandView leaf, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    int n = leaf.ArgumentCount();
    auto& audio = kw::sound::CAudioManager::Instance();
    // A lone argument is the sound, which is started and not tracked. With two arguments the time
    // comes first and the sound second.
    if (n == 1) {
        audio.Play(Text(leaf.Argument(0).Value()).c_str());
        { Finish(); return; }
    }
    if (n != 2) { Finish(); return; }
    m_Remaining = Integer(leaf.Argument(0).Value());
    m_Handle = audio.Play(Text(leaf.Argument(1).Value()).c_str());
    // A time of -1 lets the sound play on without waiting. Any other time of 0 or less, including
    // unreadable text, which reads as 0, stops the sound at the first Update.
    if (m_Remaining == -1) Finish();
}

void CPlaySoundCommand::Update() {
    if (IsFinished()) return;
    m_Remaining -= GetCommandFrameDelta();
    if (m_Remaining <= 0) {
        if (m_Handle) kw::sound::CAudioManager::Instance().Stop(m_Handle, 300);
        Finish();
    }
}

CPlayAnimationCommand::CPlayAnimationCommand(CommandView leaf, CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    int n = leaf.ArgumentCount();
    if (n != 1 && n != 2) { Finish(); return; }
    CSceneObject* object = FindObject(leaf.Argument(0).Value());
    if (!object) { Finish(); return; }
    int32_t length = n == 2 ? Truncated(Decimal(leaf.Argument(1).Value())) : -1;
    // A negative length counts as not given, and the object's own duration is used instead.
    bool given = length >= 0;
    int32_t wait = 0;
    switch (object->GetType()) {
        case kind::kClip: {
            auto* clip = static_cast<CClipObject*>(object);
            wait = given ? length : clip->GetLongestOnceDuration();
            clip->Play();
            break;
        }
        case kind::kImage: {
            auto* image = static_cast<CImageObject*>(object);
            wait = given ? length : image->GetAnimationLength();
            image->RestartAnimation();
            break;
        }
        case kind::kVideo: {
            auto* video = static_cast<CVideoObject*>(object);
            video->Play();
            // A looping video has no end to wait for, so the command finishes at once, even when a
            // length was given.
            if (video->IsLooping()) { Finish(); return; }
            // The duration is unsigned; capping it first keeps a huge value from turning negative.
            wait = given ? length : int32_t(std::min<uint32_t>(video->GetDuration(), 2147483647u));
            break;
        }
        default: wait = 0; break;
    }
    // Even a wait of 0 does not finish here but at the first Update. Objects of other kinds also
    // take this path, with nothing played.
    m_Remaining = wait == -1 ? 0 : wait;
}

void CPlayAnimationCommand::Update() {
    if (IsFinished()) return;
    m_Remaining -= std::min(GetCommandFrameDelta(), m_Remaining);
    // Only the waiting ends; the animation itself is not stopped.
    if (m_Remaining <= 0) Finish();
}

CStopVideoCommand::CStopVideoCommand(CommandView leaf, CScene* scene, void* gameWindow) : CCommandBase(scene, gameWindow) {
    if (leaf.ArgumentCount() == 1 && scene) {
        // The name goes straight to the scene, so the scene and group paths that the other
        // commands accept are not split here.
        CSceneObject* o = scene->FindObject(Text(leaf.Argument(0).Value()).c_str());
        if (o && o->GetType() == kind::kVideo) static_cast<CVideoObject*>(o)->Stop();
    }
    Finish();
}

}  // namespace qe::scripts
