#pragma once
// A game of the demo level started from the main menu on llvmpipe and played
// with the mouse through the game window: scenes, objects, the inventory,
// the lines said, the journal's notes and the running mini-games, and a
// save loaded into a new window by the menu's play.

#include "DemoPlayFixture.h"
#include "core/StringTable.h"
#include "game/GameWindow.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/SmallWindows.h"
#include "game/window/SayBubble.h"
#include "gui/GuiManager.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <string>

namespace game::test {

class DemoGame : public DemoPlayRender {
protected:
    void TearDown() override {
        m_Gui.SetActiveWindow(kw::core::GuiWindowHandle());
        m_Gui.Update();
        m_Menu.reset();
        DemoPlayRender::TearDown();
    }

    // A new game from the main menu: its difficulty question answered "ok";
    // with the intro stopped, the tutorial question the intro's note asks
    // is answered m_TutorialAnswer (none: left open).
    CGameWindow* NewGame() {
        m_Menu.reset(new CMainMenuWindow());
        m_Menu->Play();
        auto* difficulty = dynamic_cast<CDifficultyWindow*>(m_Menu->GetChildWindow());
        if (!difficulty) return nullptr;
        difficulty->OnEvent("pressed", difficulty->FindChild(kw::core::CFixedString("ok_button"), true).get());
        auto* window = dynamic_cast<CGameWindow*>(LastActivated().get());
        if (window) Attach(window);
        if (window && !m_KeepIntro && m_TutorialAnswer && !AnswerTutorial(*window, m_Gui, m_TutorialAnswer)) return nullptr;
        return window;
    }
    // The game saved, then loaded into a new window by the menu's play.
    CGameWindow* SaveAndLoad() {
        m_Window->SaveState();
        m_Window->WriteSaveFile();
        m_Menu->Play();
        auto* loaded = dynamic_cast<CGameWindow*>(LastActivated().get());
        if (!loaded || loaded == m_Window) return nullptr;
        Attach(loaded);
        return loaded;
    }
    void Attach(CGameWindow* window) {
        m_Window = window;
        m_Gui.SetViewport(m_Gl.Renderer()->GetViewportRect(), m_Gl.Renderer()->GetAspectK());
        m_Gui.SetActiveWindow(kw::core::GuiWindowHandle(window));
        Frames(m_Gui, 3);
    }
    void OpenScene(const char* name, int frames = 40) {
        m_Window->GetSceneStack().OpenScene(name);
        Frames(m_Gui, frames);
    }

    qe::CScene* TopScene() { return m_Window->GetSceneStack().GetTopView().GetScene(); }
    std::string Top() { return TopScene() ? std::string(TopScene()->GetName().View()) : std::string(); }
    qe::CSceneObject* Object(const char* path) { return m_Window->GetQuestWorld()->FindObject(path); }
    qe::CSceneObject* Object(const std::string& path) { return Object(path.c_str()); }
    qe::CSceneObject* Child(const char* path, const char* child) {
        qe::CSceneObject* group = Object(path);
        if (!group || group->GetType() != qe::kind::kGroup) return nullptr;
        return static_cast<qe::CGroupObject*>(group)->FindChild(child);
    }
    bool Visible(const char* path) {
        qe::CSceneObject* o = Object(path);
        return o && !o->HasFlags(qe::CSceneObject::kHidden);
    }
    using DemoPlayRender::At;
    static kw::core::CPoint At(kw::core::CVector2 v) { return {int(v.X), int(v.Y)}; }
    // Screen point of a close-up point: a 480 x 400 close-up sits at (272, 159).
    static kw::core::CPoint InCloseUp(int x, int y) { return {272 + x, 159 + y}; }
    // A point of the object that its own hit test takes (its picture's
    // alpha included), searched on a grid over its rectangle.
    static bool HitPoint(qe::CSceneObject* object, kw::core::CPoint& out) {
        const kw::core::CVector2 at = object->GetPos(), size = object->GetSize();
        for (int y = int(at.Y - size.Y / 2) + 2; y < int(at.Y + size.Y / 2); y += 2)
            for (int x = int(at.X - size.X / 2) + 2; x < int(at.X + size.X / 2); x += 2)
                if (object->HitTest(kw::core::CPoint(x, y))) {
                    out = kw::core::CPoint(x, y);
                    return true;
                }
        return false;
    }
    // The middle of an object: an area's points' mean, an image's centre, a
    // group's "object" picture; `origin` is where its close-up is shown.
    kw::core::CPoint ScreenPoint(const char* path, kw::core::CPoint origin = {0, 0}) {
        qe::CSceneObject* object = Object(path);
        EXPECT_NE(object, nullptr) << path;
        if (object && object->GetType() == qe::kind::kGroup) object = static_cast<qe::CGroupObject*>(object)->FindChild("object");
        if (!object) return {-1, -1};
        kw::core::CVector2 at = object->GetPos();
        if (object->GetType() == qe::kind::kArea) {
            const auto& points = static_cast<qe::CAreaObject*>(object)->GetPoints();
            at = {0.0f, 0.0f};
            for (const auto& p : points) at += p;
            at = at * (1.0f / float(points.size()));
        }
        return {int(at.X) + origin.X, int(at.Y) + origin.Y};
    }

    void Click(kw::core::CPoint p, int frames = 10) {
        m_Window->OnMouseDown(p, 0, 0, false);
        Frames(m_Gui, frames);
    }
    void Move(kw::core::CPoint p, int frames = 1) {
        m_Window->OnMouseMove(p, 0, false);
        Frames(m_Gui, frames);
    }
    // Puts an inventory item on the cursor: the bar slides up under the
    // pointer and a click on the item's cell picks it up.
    bool HoldItem(const char* path) {
        CInventory& inventory = m_Window->GetGameScreen().GetInventory();
        for (int i = 0; i < inventory.GetItemCount(); ++i) {
            if (inventory.GetItem(i) != Object(path)) continue;
            Move({400, 745}, 30);
            const kw::core::CPoint cell = inventory.GetCellCenter(i);
            if (cell.X < 0) return false;
            Move(cell);
            Click(cell, 5);
            return m_Window->GetGameScreen().GetHeldItem().GetObject() == Object(path);
        }
        return false;
    }

    std::u16string Said() { return m_Window->GetJournalPanels().GetSayBubble().GetText(); }
    // Whether the line said holds `words`.
    bool Says(const char16_t* words) { return Said().find(words) != std::u16string::npos; }
    static std::u16string Line(int id) {
        const char16_t* text = kw::core::StringTable::Instance().Get(id);
        return text ? std::u16string(text) : std::u16string();
    }
    bool HasNote(const char* id) {
        CNotesNotepadTab& notes = m_Window->GetJournalPanels().GetNotepad().GetNotes();
        for (int i = 0; i < notes.GetNoteCount(); ++i)
            if (notes.GetNote(i).View() == id) return true;
        return false;
    }
    template <class T>
    T* Running() {
        CMinigameHost& host = m_Window->GetMinigameHost();
        for (int i = 0; i < host.GetActiveCount(); ++i)
            if (auto* game = dynamic_cast<T*>(host.GetActive(i))) return game;
        return nullptr;
    }

    kw::gui::CGuiManager m_Gui;
    boost::intrusive_ptr<CMainMenuWindow> m_Menu;
    CGameWindow* m_Window = nullptr;
    const char* m_TutorialAnswer = "no";
};

}  // namespace game::test
