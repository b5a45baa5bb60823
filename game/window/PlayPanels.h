/*
 * Wraps the small screen controls in CGamePanel objects so that a game screen can drive them
 * through its common panel calls. A wrapper owns its control by value and overrides just the calls
 * that control handles, passing arguments and results through unchanged; for the other calls
 * CGamePanel's own behaviour stays in force. CSmallPanels builds the set, and Install hands the
 * screen plain pointers to its members, so that object has to stay alive and in place for as long
 * as the screen uses them.
 */
#pragma once
// The small panels in the game screen's slots: the navigation arrows, the
// compass button (built, never called), the menu button, the end credits
// and the test panel.

#include "game/window/Credits.h"
#include "game/window/GameScreen.h"
#include "game/window/NavigationArrows.h"
#include "game/window/SmallPanels.h"

namespace game {

// Mouse moves, scene changes and level loads reach the arrows, but OnClick is not overridden, so a
// click on this slot gets CGamePanel's answer.
class CNavigationArrowsPanel : public CGamePanel {
public:
    // Loads the arrow clip.
    CNavigationArrowsPanel() { m_Arrows.LoadClip(); }
    void Update() override { m_Arrows.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Arrows.Draw(renderer); }
    bool OnMouseMove(kw::core::CPoint point) override { return m_Arrows.OnMouseMove(point); }
    void OnSceneChanged(qe::CSceneView& view) override { m_Arrows.OnSceneChanged(view); }
    void LoadLevel(qe::CQuestWorld* world) override { m_Arrows.LoadLevel(world); }
    CNavigationArrows& GetArrows() { return m_Arrows; }

private:
    CNavigationArrows m_Arrows;
};

class CCompassPanel : public CGamePanel {
public:
    // The arrows must already exist when this panel is built, since their address goes straight
    // into the button's constructor.
    explicit CCompassPanel(CNavigationArrows* arrows) : m_Compass(arrows) {}
    CCompassButton& GetCompass() { return m_Compass; }

private:
    CCompassButton m_Compass;
};

class CMenuButtonPanel : public CGamePanel {
public:
    void Update() override { m_Button.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Button.Draw(renderer); }
    bool OnClick(kw::core::CPoint point) override { return m_Button.OnClick(point); }
    bool OnMouseMove(kw::core::CPoint point) override { return m_Button.OnMouseMove(point); }
    CMenuButton& GetButton() { return m_Button; }

private:
    CMenuButton m_Button;
};

class CCreditsPanel : public CGamePanel {
public:
    void Update() override { m_Credits.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Credits.Draw(renderer); }
    bool OnClick(kw::core::CPoint point) override { return m_Credits.OnClick(point); }
    void Start(bool continueAfter) override { m_Credits.Start(continueAfter); }
    void Resume() override { m_Credits.Resume(); }
    CCredits& GetCredits() { return m_Credits; }

private:
    CCredits m_Credits;
};

// Clicks are the one call passed on to the test panel.
class CTestPanelSlot : public CGamePanel {
public:
    bool OnClick(kw::core::CPoint point) override { return m_Panel.OnClick(point); }

private:
    CTestPanel m_Panel;
};

// The five, built together; they take their slots in a game screen.
class CSmallPanels {
public:
    CSmallPanels() : m_Compass(&m_Arrows.GetArrows()) {}
    void Install(CGameScreen& screen) {
        screen.SetPanel(PanelId::NavigationArrows, &m_Arrows);
        screen.SetPanel(PanelId::Compass, &m_Compass);
        screen.SetPanel(PanelId::MenuButton, &m_MenuButton);
        screen.SetPanel(PanelId::Credits, &m_Credits);
        screen.SetPanel(PanelId::TestPanel, &m_TestPanel);
    }

private:
    // Must stay declared above m_Compass: members are built in declaration order, and the
    // constructor calls GetArrows() on this one to build the compass.
    CNavigationArrowsPanel m_Arrows;
    CCompassPanel m_Compass;
    CMenuButtonPanel m_MenuButton;
    CCreditsPanel m_Credits;
    CTestPanelSlot m_TestPanel;
};

}  // namespace game
