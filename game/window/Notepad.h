#pragma once
// The journal: a full-screen book panel of the game screen with one tab of
// notes (one note clip per page), page arrows, a close button and a compass
// that opens the map; the journal button in the lower-left corner with its
// unread mark; and their saved records.

#include "anim/clips/Clip.h"
#include "core/FixedString.h"
#include "core/Geometry.h"

#include <array>
#include <cstdint>
#include <string>

namespace kw::graphics {
class CRenderer;
class CDrawableImage;
class CFont;
}  // namespace kw::graphics
namespace qe {
class CSaveWriter;
class CSaveReader;
}  // namespace qe

namespace game {

// What the journal asks of the game screen around it.
class CNotepadHost {
public:
    static constexpr int kModeHiddenObject = 3, kModeNotepad = 4, kModeMap = 5;
    virtual ~CNotepadHost() = default;
    virtual void PlaySound(const char* name) = 0;  // group "sound"
    virtual void PushMode(int mode) = 0;
    virtual void PopMode() = 0;
    virtual int GetMode() const = 0;
    // The current profile's map flag.
    virtual void SetMapFlag(bool on) = 0;
    // The tutorial's hooks.
    virtual void OnNotepadOpened() = 0;
    virtual void OnNotepadClosed() = 0;
    virtual void OnMapOpened() = 0;
    virtual void ShowMap() = 0;
    // The name of the top of the scene stack ("" with none).
    virtual std::string GetShownSceneName() const = 0;
};

// A four-frame button picture laid out horizontally: the frame drawn is the
// state's index, the hit box one frame at the position.
struct NotepadStrip {
    kw::graphics::CDrawableImage* image = nullptr;
    kw::core::CVector2 position;
    kw::core::CPoint FrameSize() const;
    bool Contains(float x, float y) const;
    void Draw(kw::graphics::CRenderer& renderer, int frame) const;
};

class CNotepadTab {
public:
    CNotepadTab(const char* id, int32_t titleId);
    virtual ~CNotepadTab() = default;
    virtual void OnOpen() {}
    virtual void Update() {}
    virtual void Draw(kw::graphics::CRenderer&) {}
    virtual bool Click(float, float) { return false; }
    virtual bool MouseMove(float, float) { return false; }
    virtual int32_t GetStateSize() const { return 96; }
    virtual void Save(qe::CSaveWriter& writer) const;
    // Whether the stored id is this tab's.
    virtual bool Load(qe::CSaveReader& reader);

    const kw::core::CFixedString& GetId() const { return m_Id; }
    const std::u16string& GetTitle() const { return m_Title; }

private:
    kw::core::CFixedString m_Id;
    std::u16string m_Title;
};

class CNotesNotepadTab : public CNotepadTab {
public:
    static constexpr int kMaxNotes = 90;
    static constexpr int32_t kTitleId = 1210;
    enum ArrowState : int32_t { kArrowNormal = 0, kArrowOver = 1, kArrowPressed = 2, kArrowHidden = 3 };
    struct Arrow {
        int32_t state = kArrowHidden;
        NotepadStrip strip;
        bool pressed = false;
    };

    explicit CNotesNotepadTab(CNotepadHost& host);

    // At most 90 notes: a 91st is refused with a log line.
    void AddNote(const char* id);
    void RemoveNote(const char* id);
    void ShowPage(int index);
    void UpdateArrows();

    void OnOpen() override;
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(float x, float y) override;
    bool MouseMove(float x, float y) override;
    int32_t GetStateSize() const override { return 96 + 4 + kMaxNotes * 96 + 4; }
    void Save(qe::CSaveWriter& writer) const override;
    bool Load(qe::CSaveReader& reader) override;

    int GetNoteCount() const { return m_Count; }
    const kw::core::CFixedString& GetNote(int i) const { return m_Notes[size_t(i)]; }
    int GetPage() const { return m_Page; }
    const Arrow& GetArrow(int i) const { return m_Arrows[size_t(i)]; }
    bool IsCompassHovered() const { return m_CompassHovered; }
    bool IsCompassIdle() const { return m_CompassIdle; }
    bool IsSecondPaper() const { return m_SecondPaper; }
    const kw::misc::anim::CClip& GetNoteClip() const { return m_NoteClip; }
    // The compass's hit box: its position less (100, 100), 205 x 175.
    kw::core::CRectF GetCompassRect() const;

private:
    CNotepadHost& m_Host;
    std::array<kw::core::CFixedString, kMaxNotes> m_Notes;
    int m_Count = 0;
    int m_Page = -1;
    kw::graphics::CDrawableImage* m_SecondPaperImage = nullptr;
    bool m_SecondPaper = false;
    kw::misc::anim::CClip m_NoteClip;
    kw::misc::anim::CClip m_Compass, m_CompassSelect, m_CompassUnselect;
    kw::core::CVector2 m_CompassPosition{515.0f, 100.0f};
    bool m_CompassHovered = false;
    bool m_CompassIdle = true;
    kw::graphics::CDrawableImage* m_Plate = nullptr;
    kw::graphics::CDrawableImage* m_JournalOpen = nullptr;
    kw::graphics::CDrawableImage* m_Pen = nullptr;
    kw::graphics::CDrawableImage* m_Feeler = nullptr;
    const kw::graphics::CFont* m_Font = nullptr;
    std::array<Arrow, 2> m_Arrows;
};

class CNotepadButton;

class CNotepad {
public:
    static constexpr int kMaxTabs = 3;
    enum HeaderState : int32_t { kHeaderNormal = 0, kHeaderOver = 1, kHeaderCurrent = 2 };
    struct Header {
        int32_t state = kHeaderNormal;
        kw::core::CRect rect;
        CNotepadTab* tab = nullptr;
    };

    explicit CNotepad(CNotepadHost& host);
    CNotepad(const CNotepad&) = delete;
    CNotepad& operator=(const CNotepad&) = delete;

    void SetButton(CNotepadButton* button) { m_Button = button; }
    void Open();
    void Close();
    void Update();
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnClick(float x, float y);
    bool OnMouseMove(float x, float y);

    void AddEntry(const char* noteId, const char* tabId);
    void RemoveEntry(const char* noteId, const char* tabId);
    void RegisterTab(CNotepadTab* tab);
    void ShowTab(const char* tabId);
    void HideTab(const char* tabId);
    void SelectHeader(int index);
    bool IsTabShown(const char* tabId) const;
    bool IsShown() const { return m_Shown; }
    int GetTabCount() const { return m_TabCount; }
    int GetShownCount() const { return m_ShownCount; }
    int GetCurrentIndex() const { return m_Current; }
    const Header& GetHeader(int i) const { return m_Headers[size_t(i)]; }
    int32_t GetCloseFrame() const { return m_CloseFrame; }
    const NotepadStrip& GetCloseButton() const { return m_Close; }
    CNotesNotepadTab& GetNotes() { return m_Notes; }

    int32_t GetStateSize() const;
    void SaveState(qe::CSaveWriter& writer) const;
    // False for a tab count other than the registered one, a shown count
    // above it, or a tab that rejects its record.
    bool LoadState(qe::CSaveReader& reader);

private:
    CNotepadTab* FindTab(const char* id) const;
    CNotepadTab* CurrentTab() const;

    CNotepadHost& m_Host;
    CNotepadButton* m_Button = nullptr;
    kw::graphics::CDrawableImage* m_Book = nullptr;
    kw::graphics::CDrawableImage* m_Patch = nullptr;
    const kw::graphics::CFont* m_Font = nullptr;
    std::array<CNotepadTab*, kMaxTabs> m_Tabs{};
    int m_TabCount = 0;
    std::array<Header, kMaxTabs> m_Headers{};
    int m_ShownCount = 0;
    int m_Current = -1;
    bool m_Shown = false;
    int32_t m_CloseFrame = 0;
    NotepadStrip m_Close;
    CNotesNotepadTab m_Notes;
};

class CNotepadButton {
public:
    CNotepadButton(CNotepad& notepad, CNotepadHost& host);

    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);
    // 1 normal, 2 over, 3 unread, 4 unread and over.
    void SetState(int32_t state);
    int32_t GetState() const { return m_State; }
    void Draw(kw::graphics::CRenderer& renderer);
    void Update();
    void SetUnread(bool unread) { m_Unread = unread; }
    bool IsUnread() const { return m_Unread; }
    const kw::misc::anim::CClip& GetClip() const { return m_Clip; }

    void SaveState(qe::CSaveWriter& writer) const;
    bool LoadState(qe::CSaveReader& reader);
    int32_t GetStateSize() const { return 4; }

private:
    CNotepad& m_Notepad;
    CNotepadHost& m_Host;
    kw::core::CRect m_Rect{0, 620, 120, 150};
    int32_t m_State = 0;
    kw::misc::anim::CClip m_Clip;
    bool m_Unread = false;
};

}  // namespace game
