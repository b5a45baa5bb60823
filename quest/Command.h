#pragma once
// Commands: the live form of a block's command tree. Containers run their
// children one after the other or all at once; leaves are made by the
// creator registered for their keyword. Owners poll: Update once a frame,
// then IsFinished; a command may finish inside its constructor.

#include "quest/ScriptData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qe {
class CScene;
class CSceneObject;
}  // namespace qe

namespace qe::scripts {

class CCommandBase {
public:
    CCommandBase(CScene* scene, void* gameWindow) : m_Scene(scene), m_GameWindow(gameWindow) {}
    virtual ~CCommandBase() = default;
    CCommandBase(const CCommandBase&) = delete;
    CCommandBase& operator=(const CCommandBase&) = delete;

    virtual void Update() = 0;

    void Finish() { m_Finished = true; }
    bool IsFinished() const { return m_Finished; }
    CScene* GetScene() const { return m_Scene; }
    void* GetGameWindow() const { return m_GameWindow; }

    // "object", "scene/object", "group.child" or "scene/group.child".
    CSceneObject* FindObject(std::string_view path) const;

private:
    bool m_Finished = false;
    CScene* m_Scene;
    void* m_GameWindow;
};

using CommandPtr = std::unique_ptr<CCommandBase>;
using CommandCreator = std::function<CommandPtr(CommandView leaf, CScene* scene, void* gameWindow)>;

// Game milliseconds of the frame; the time manager's frame delta unless a
// source is set (tests step it).
int32_t GetCommandFrameDelta();
void SetCommandFrameDeltaSource(int32_t (*source)());

class CCommandRegistry {
public:
    void Register(std::string keyword, CommandCreator creator) { m_Creators[std::move(keyword)] = std::move(creator); }
    const CommandCreator* Find(std::string_view keyword) const;

private:
    std::map<std::string, CommandCreator, std::less<>> m_Creators;
};

// Built on first use with the six built-in keywords.
CCommandRegistry& GetCommandRegistry();
void RegisterCommand(std::string keyword, CommandCreator creator);
// None (with a message box) for a keyword without creator.
CommandPtr CreateCommand(CommandView record, CScene* scene, void* gameWindow);

class CSequenceCommand : public CCommandBase {
public:
    CSequenceCommand(CommandView record, CScene* scene, void* gameWindow);
    void Update() override;

private:
    void StartNext();
    CommandView m_Next;
    int m_Left;
    CommandPtr m_Running;
};

class CParallelCommand : public CCommandBase {
public:
    CParallelCommand(CommandView record, CScene* scene, void* gameWindow);
    void Update() override;

private:
    std::vector<CommandPtr> m_Running;
};

class CHideCommand : public CCommandBase {
public:
    CHideCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override;

private:
    int32_t m_Total = 0, m_Remaining = 0;
    CSceneObject* m_Object = nullptr;
};

class CShowCommand : public CCommandBase {
public:
    CShowCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override;

private:
    int32_t m_Remaining = 0, m_Total = 0;
    CSceneObject* m_Object = nullptr;
};

class CSleepCommand : public CCommandBase {
public:
    CSleepCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override;

private:
    int32_t m_Remaining = 0;
};

class CPlaySoundCommand : public CCommandBase {
public:
    CPlaySoundCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override;

private:
    int32_t m_Remaining = -1;
    int m_Handle = 0;
};

class CPlayAnimationCommand : public CCommandBase {
public:
    CPlayAnimationCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override;

private:
    int32_t m_Remaining = 0;
};

class CStopVideoCommand : public CCommandBase {
public:
    CStopVideoCommand(CommandView leaf, CScene* scene, void* gameWindow);
    void Update() override {}
};

}  // namespace qe::scripts
