#pragma once
// The hidden-object scene: twelve listed objects to find in a scene, named
// along a panel at the bottom. A find strikes the name through and flies
// the object into the list; five quick misses block the input for five
// seconds; when all are found a panel hands out the carried items, which
// fly off into the inventory, and the scene returns to the previous one.
// A click on the bottom strip leaves without finishing.

#include "anim/clips/Clip.h"
#include "anim/particles/ParticleSystem.h"
#include "core/Geometry.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>
#include <string>

namespace kw::graphics {
class CDrawableImage;
class CFont;
}  // namespace kw::graphics
namespace qe {
class CScene;
class CSceneObject;
}  // namespace qe

namespace game {

// What the scene asks of the game window: the screen mode, the hint
// button, the scene stack and the inventory. The game's goes through the
// current game window (nothing without one).
class CHogHost {
public:
    virtual ~CHogHost() = default;
    virtual void PushMode(int32_t mode);
    virtual void PopMode();
    virtual void SetHintBlocked(bool blocked);
    virtual void OpenScene(const char* name);
    // False when the inventory is full (the item stays where it is).
    virtual bool AddToInventory(qe::CSceneObject* object);
};

class CHog;

class CHogItemList {
public:
    static constexpr int kItemCount = 12;
    static constexpr int kMaxCarried = 2;
    static constexpr int32_t kFlightMs = 1000;
    static constexpr int32_t kMissWindowMs = 501;
    static constexpr int kMissesToPunish = 5;
    static constexpr int32_t kPunishmentMs = 5000;
    static constexpr uint32_t kEmissionOff = 0x8000;

    struct Item {
        bool found = false;
        std::u16string text;
        qe::CSceneObject* object = nullptr;
        kw::misc::anim::CClip strike;
    };
    struct Flight {
        kw::graphics::CDrawableImage* image = nullptr;
        qe::CSceneObject* object = nullptr;
        int32_t start = -1;
        kw::core::CPoint from, to, current;
        float t = 0.0f;
        int item = -1;
    };
    struct Carried {
        qe::CSceneObject* object = nullptr;
        kw::graphics::CDrawableImage* image = nullptr;
        kw::core::CPoint start, current;
        // In the inventory: it flies off; one that did not fit stays.
        bool taken = false;
    };

    // The slot of item i: its text's centre x and top y.
    static kw::core::CPoint Slot(int i);

    explicit CHogItemList(CHog& owner) : m_Owner(owner) {}
    void Init();
    // False (reported) when the pattern does not name exactly twelve
    // objects.
    bool BuildItems(int number, qe::CScene& scene, const kw::graphics::CFont* font);
    // False (reported) for a carried item's key whose object is missing.
    bool AddCarriedItem(std::string_view key, std::string_view value, qe::CScene& scene);
    void Update();
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnClick(kw::core::CPoint point);
    void OnMouseMove(kw::core::CPoint point);
    void OnMiss(kw::core::CPoint point);
    void EndPunishment();
    // The carry-away panel's background and four-frame button (taken from
    // the texture manager by BuildItems; tests give their own): its position
    // and the carried items' start points follow.
    void SetMenuImages(kw::graphics::CDrawableImage* background, kw::graphics::CDrawableImage* button);
    // Strikes the item through as found by a load.
    void MarkFoundByLoad(int i);

    // The owner told its block it is done: the list takes no more input.
    bool IsFinished() const;
    bool IsAllFound() const { return m_AllFound; }
    void SetAllFound(bool on) { m_AllFound = on; }
    int GetFoundCount() const { return m_FoundCount; }
    void ResetFoundCount() { m_FoundCount = 0; }
    const Item& GetItem(int i) const { return m_Items[size_t(i)]; }
    Item& GetItem(int i) { return m_Items[size_t(i)]; }
    int GetItemCount() const { return m_ItemCount; }
    const Flight& GetFlight() const { return m_Flight; }
    int32_t GetCarriedStart() const { return m_CarriedStart; }
    int GetCarriedCount() const { return m_CarriedCount; }
    const Carried& GetCarried(int i) const { return m_Carried[size_t(i)]; }
    bool IsPunishing() const { return m_Punishing; }
    int GetMissCount() const { return m_MissCount; }
    bool IsArrowShown() const { return m_ArrowShown; }
    bool IsButtonHovered() const { return m_ButtonHovered; }
    kw::core::CPoint GetMenuPosition() const { return m_MenuPosition; }
    // The carry-away button's rectangle.
    kw::core::CRect GetButtonRect() const;
    kw::core::CPoint ItemCentre(const qe::CSceneObject* object) const;
    bool HitItem(qe::CSceneObject* object, kw::core::CPoint point) const;

private:
    void StartFlight(int item, kw::core::CPoint from);
    // The running flight lands: its object leaves the scene.
    void CompleteFlight();
    void DrawMenu(kw::graphics::CRenderer& renderer, int alpha);
    static std::u16string HintText(const qe::CSceneObject* object);

    CHog& m_Owner;
    bool m_AllFound = false;
    std::array<Item, kItemCount> m_Items;
    int m_ItemCount = 0;
    int32_t m_CarriedStart = -1;
    Flight m_Flight;
    int m_FoundCount = 0;
    kw::misc::anim::CClip m_Arrow;
    bool m_ArrowShown = false;
    std::array<Carried, kMaxCarried> m_Carried;
    int m_CarriedCount = 0;
    kw::misc::anim::CParticleSystem m_Effect;
    bool m_EffectVisible = false;
    // The carry-away panel.
    kw::graphics::CDrawableImage* m_MenuBackground = nullptr;
    kw::graphics::CDrawableImage* m_MenuButton = nullptr;
    kw::core::CPoint m_MenuPosition;
    bool m_ButtonHovered = false;
    // The punishment.
    kw::misc::anim::CParticleSystem m_Punishment;
    bool m_PunishmentVisible = false;
    int32_t m_PunishmentStart = 0;
    int32_t m_LastMiss = 0;
    int m_MissCount = 0;
    bool m_Punishing = false;
    bool m_ForcedCursors = false;
};

class CHog : public CMinigame {
public:
    static constexpr int32_t kRecordVersion = 4;
    static constexpr int32_t kRecordSize = 96 + 4 + 4 + 12 * 4;
    static_assert(kRecordSize == 152);

    CHog();
    ~CHog() override;

    // The game's host and the time manager's game time unless set (tests).
    static void SetHost(CHogHost* host);
    static CHogHost& Host();
    static void SetTimeSource(int32_t (*source)());
    static int32_t Now();

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    void Skip() override {}
    void Start(qe::CSceneView* view) override;
    void Stop() override {}
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2& point) override;
    void Layout() override;
    void Save(qe::CSaveWriter& writer) override;
    bool Load(qe::CSaveReader& reader) override;

    // Pops the screen mode (when asked) and opens the previous scene.
    void Leave(bool popMode);
    void DrawPanel(kw::graphics::CRenderer& renderer);
    // The panel picture ("screens_hog_menu_hog" by Init); the strip follows
    // its height at the next Layout.
    void SetPanelImage(kw::graphics::CDrawableImage* image) { m_Panel = image; }

    bool IsReady() const { return m_Ready; }
    const CHogItemList& GetItems() const { return m_Items; }
    CHogItemList& GetItems() { return m_Items; }
    kw::core::CPoint GetScreenSize() const { return m_ScreenSize; }
    const kw::core::CRect& GetStripRect() const { return m_Strip; }
    int GetNumber() const { return m_Number; }
    qe::CScene* GetPreviousScene() const { return m_PreviousScene; }
    qe::CSceneObject* GetLeaveArea() const { return m_LeaveArea; }
    kw::graphics::CFont* GetSmallFont() const { return m_SmallFont; }
    kw::graphics::CFont* GetLargeFont() const { return m_LargeFont; }

private:
    void SetScreenSize(kw::core::CPoint size);

    CHogItemList m_Items{*this};
    qe::CSceneView* m_View = nullptr;
    kw::core::CPoint m_ScreenSize{1024, 768};
    qe::CScene* m_PreviousScene = nullptr;
    qe::CSceneObject* m_LeaveArea = nullptr;
    int32_t m_Number = 0;
    kw::graphics::CDrawableImage* m_Panel = nullptr;
    kw::graphics::CFont* m_SmallFont = nullptr;
    kw::graphics::CFont* m_LargeFont = nullptr;
    kw::core::CRect m_Strip;
    bool m_Ready = false;
};

}  // namespace game
