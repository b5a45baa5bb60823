/*
 * Runs the in-game journal: a book window with tabs, a notes tab that pages through collected
 * notes, and the screen button that opens it. The notepad offers mouse input to the selected tab
 * first, then handles headers and the close button itself. Registered tabs and shown headers are
 * separate lists: registration fixes the save order, showing decides what can be selected. The
 * button's click calls Open and then pushes the notepad mode, which Close pops again, so the two
 * must stay paired. Sounds, modes and the map are reached through the host.
 */
#include "game/window/Notepad.h"

#include "core/Log.h"
#include "core/StringTable.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"
#include "quest/SaveStream.h"

#include <string_view>

namespace game {

using kw::core::CFixedString;
using kw::core::CVector2;

namespace {

const kw::core::CColor kWhite = kw::core::CColor::FromRgba(255, 255, 255, 255);

kw::graphics::CDrawableImage* LoadImage(const char* name) {
    kw::graphics::CDrawableImage* image = kw::graphics::CTextureManager::Instance().GetImage(name);
    if (!image) kw::core::ShowMessageBoxF("Error", "Can't load texture '%s'.", name);
    return image;
}

const kw::graphics::CFont* LoadFont(const char* name) {
    const kw::graphics::CFont* font = kw::core::CFontManager::Instance().FindFont(name);
    if (!font) kw::core::ShowMessageBoxF("Error", "Can't load font '%s'.", name);
    return font;
}

void DrawAt(kw::graphics::CRenderer& renderer, const kw::graphics::CDrawableImage* image, float x, float y) {
    if (image) renderer.DrawImage(image, x, y, 0, kWhite);
}

std::u16string StringText(int32_t id) {
    const char16_t* text = kw::core::StringTable::Instance().Get(id);
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

// ------------------------------------------------------------------ strip

kw::core::CPoint NotepadStrip::FrameSize() const {
    // The picture holds four equal frames side by side, so one 200 wide has frames of 50 and frame
    // 2 starts at x 100. Without a picture the size is empty and Contains can't be true.
    if (!image) return {};
    return {image->GetWidth() / 4, image->GetHeight()};
}

bool NotepadStrip::Contains(float x, float y) const {
    const kw::core::CPoint size = FrameSize();
    return x >= position.X && x < position.X + float(size.X) && y >= position.Y && y < position.Y + float(size.Y);
}

void NotepadStrip::Draw(kw::graphics::CRenderer& renderer, int frame) const {
    if (!image) return;
    const kw::core::CPoint size = FrameSize();
    kw::graphics::SRect source;
    source.Set(frame * size.X, 0, size.X, size.Y);
    renderer.DrawImagePart(image, position.X, position.Y, source, kWhite);
}

// -------------------------------------------------------------------- tab

CNotepadTab::CNotepadTab(const char* id, int32_t titleId) : m_Id(id), m_Title(StringText(titleId)) {}

void CNotepadTab::Save(qe::CSaveWriter& writer) const { writer.WriteName(m_Id); }

bool CNotepadTab::Load(qe::CSaveReader& reader) {
    CFixedString id;
    return reader.ReadName(id) && id == m_Id;
}

// -------------------------------------------------------------- notes tab

CNotesNotepadTab::CNotesNotepadTab(CNotepadHost& host) : CNotepadTab("notes", kTitleId), m_Host(host) {
    m_SecondPaperImage = LoadImage("gui_notepad_book_paper_2");
    for (auto [clip, name] : {std::pair{&m_Compass, "compas"}, std::pair{&m_CompassSelect, "compas_select"},
                              std::pair{&m_CompassUnselect, "compas_unselect"}}) {
        if (clip->Load(name, true)) clip->SetPosition(m_CompassPosition);
    }
    m_Compass.Play();
    m_Plate = LoadImage("gui_gui_plita");
    m_JournalOpen = LoadImage("gui_gui_journal_open");
    m_Pen = LoadImage("gui_notepad_book_pero");
    m_Feeler = LoadImage("gui_notepad_feeler");
    m_Font = LoadFont("font_14");
    m_Arrows[0].strip = {LoadImage("gui_notepad_arrow_left"), {385.0f, 623.0f}};
    m_Arrows[1].strip = {LoadImage("gui_notepad_arrow_right"), {527.0f, 623.0f}};
}

kw::core::CRectF CNotesNotepadTab::GetCompassRect() const {
    return {m_CompassPosition.X - 100.0f, m_CompassPosition.Y - 100.0f, 205.0f, 175.0f};
}

// Ids are not checked for duplicates, so adding one twice takes two pages. The new note becomes
// the current page, but only its id is stored here; its clip is loaded when OnOpen calls ShowPage.
void CNotesNotepadTab::AddNote(const char* id) {
    if (m_Count >= kMaxNotes) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "journal full: note '%s' not added", id);
        return;
    }
    m_Notes[size_t(m_Count)] = CFixedString(id);
    m_Page = m_Count++;
}

void CNotesNotepadTab::RemoveNote(const char* id) {
    const CFixedString name(id);
    for (int i = 0; i < m_Count; ++i) {
        if (!(m_Notes[size_t(i)] == name)) continue;
        for (int j = i + 1; j < m_Count; ++j) m_Notes[size_t(j - 1)] = m_Notes[size_t(j)];
        m_Notes[size_t(--m_Count)] = CFixedString();
        // Keeps the page on the same note when an earlier one goes: with three notes and page 2
        // current, removing note 0 gives page 1. Removing the current note moves to the one before
        // it, or stays at 0 for the one after. Removing the only note gives -1, the empty state
        // that Load accepts.
        if (m_Page >= i && m_Page > 0) --m_Page;
        if (m_Page >= m_Count) m_Page = m_Count - 1;
        return;
    }
}

// An index out of range is ignored. A clip that can't be loaded raises a box, yet the page still
// changes, so the player can go on to other notes.
void CNotesNotepadTab::ShowPage(int index) {
    if (index < 0 || index >= m_Count) return;
    const CFixedString& id = m_Notes[size_t(index)];
    if (m_NoteClip.Load(id, true)) m_NoteClip.SetPosition({512.0f, 384.0f});
    else kw::core::ShowMessageBoxF("Error", "NotesNotepadTab can't load note clip '%s'.", id.c_str());
    m_NoteClip.Play();
    m_Page = index;
}

void CNotesNotepadTab::OnOpen() {
    if (m_Count > 0 && m_Page >= 0) ShowPage(m_Page);
}

void CNotesNotepadTab::Update() {
    m_NoteClip.Update();
    m_Compass.Update();
    m_CompassSelect.Update();
    m_CompassUnselect.Update();
}

void CNotesNotepadTab::Draw(kw::graphics::CRenderer& renderer) {
    if (m_SecondPaper) DrawAt(renderer, m_SecondPaperImage, 75.0f, 40.0f);
    m_NoteClip.Draw(renderer);
    DrawAt(renderer, m_Feeler, 462.0f, 617.0f);
    DrawAt(renderer, m_Pen, 0.0f, 0.0f);
    m_Compass.Draw(renderer);
    if (m_CompassHovered) m_CompassSelect.Draw(renderer);
    else if (!m_CompassIdle) m_CompassUnselect.Draw(renderer);
    DrawAt(renderer, m_Plate, 0.0f, 610.0f);
    DrawAt(renderer, m_JournalOpen, 0.0f, 610.0f);
    if (m_Page >= 0 && m_Font) {
        const std::string number = std::to_string(m_Page + 1);
        renderer.DrawTextAt(m_Font, std::u16string(number.begin(), number.end()), 513.0f, 655.0f, 0, -1, 1.0f, nullptr,
                            nullptr);
    }
    for (const Arrow& arrow : m_Arrows)
        if (arrow.state != kArrowHidden) arrow.strip.Draw(renderer, arrow.state);
}

// Hides the left arrow on the first page and the right one on the last, so a single note hides
// both. A visible arrow keeps its over or pressed state; only a hidden one is set back to normal.
void CNotesNotepadTab::UpdateArrows() {
    const bool atEnd[2] = {m_Count == 0 || m_Page <= 0, m_Count == 0 || m_Page >= m_Count - 1};
    for (int i = 0; i < 2; ++i) {
        Arrow& arrow = m_Arrows[size_t(i)];
        if (atEnd[i]) arrow.state = kArrowHidden;
        else if (arrow.state == kArrowHidden) arrow.state = kArrowNormal;
    }
}

// Reports the move as not taken in every case, so the notepad goes on to its headers and close
// button. With no notes, neither the arrows nor the compass react.
bool CNotesNotepadTab::MouseMove(float x, float y) {
    if (m_Count == 0) return false;
    for (Arrow& arrow : m_Arrows) {
        const bool over = arrow.strip.Contains(x, y);
        if (arrow.state != kArrowHidden) arrow.state = over ? kArrowOver : kArrowNormal;
        if (!over) arrow.pressed = false;
    }
    UpdateArrows();
    const kw::core::CRectF compass = GetCompassRect();
    const bool inside = x >= compass.X && x < compass.X + compass.Width && y >= compass.Y && y < compass.Y + compass.Height;
    // The previous hover flag decides whether a clip starts, so it plays only when the pointer
    // crosses the edge of the area. The flag must therefore be updated after this block.
    if (inside) {
        m_CompassIdle = false;
        m_CompassUnselect.Stop();
        if (!m_CompassHovered) m_CompassSelect.Play();
    } else {
        m_CompassSelect.Stop();
        if (m_CompassHovered) m_CompassUnselect.Play();
    }
    m_CompassHovered = inside;
    return false;
}

bool CNotesNotepadTab::Click(float x, float y) {
    if (m_Count == 0) return false;
    for (int i = 0; i < 2; ++i) {
        Arrow& arrow = m_Arrows[size_t(i)];
        if (arrow.state == kArrowHidden || !arrow.strip.Contains(x, y)) continue;
        m_Host.PlaySound("journal_nextpage");
        arrow.state = kArrowPressed;
        arrow.pressed = true;
        // Taken from the page being left, so going from page 0 to 1 turns the second paper on and
        // going from 1 to 2 turns it off.
        m_SecondPaper = m_Page % 2 == 0;
        int page = m_Page + (i == 0 ? -1 : 1);
        if (page < 0) page = 0;
        if (page > m_Count - 1) page = m_Count - 1;
        if (page != m_Page) ShowPage(page);
    }
    const kw::core::CRectF compass = GetCompassRect();
    if (x >= compass.X && x < compass.X + compass.Width && y >= compass.Y && y < compass.Y + compass.Height) {
        m_CompassSelect.Stop();
        m_CompassUnselect.Stop();
        m_CompassHovered = false;
        m_CompassIdle = true;
        m_Host.OnMapOpened();
        m_Host.ShowMap();
        m_Host.PushMode(CNotepadHost::kModeMap);
    }
    return false;
}

void CNotesNotepadTab::Save(qe::CSaveWriter& writer) const {
    CNotepadTab::Save(writer);
    writer.WriteInt(m_Count);
    for (int i = 0; i < m_Count; ++i) writer.WriteName(m_Notes[size_t(i)]);
    writer.WriteInt(m_Page);
}

// Reads into locals and commits only at the end, so a refused record leaves the current notes as
// they were.
bool CNotesNotepadTab::Load(qe::CSaveReader& reader) {
    if (!CNotepadTab::Load(reader)) return false;
    const int32_t count = reader.ReadInt();
    if (!reader.Ok() || count < 0 || count > kMaxNotes) return false;
    std::array<CFixedString, kMaxNotes> notes;
    for (int i = 0; i < count; ++i)
        if (!reader.ReadName(notes[size_t(i)])) return false;
    const int32_t page = reader.ReadInt();
    if (!reader.Ok()) return false;
    // The page must name a stored note, 0 to 2 for three notes, or be -1 with an empty list.
    // OnOpen and the page number drawn on screen rely on this.
    if (!((page >= 0 && page < count) || (page == -1 && count == 0))) return false;
    m_Notes = notes;
    m_Count = count;
    m_Page = page;
    return true;
}

// ---------------------------------------------------------------- notepad

CNotepad::CNotepad(CNotepadHost& host) : m_Host(host), m_Notes(host) {
    m_Book = LoadImage("gui_notepad_book01");
    m_Patch = LoadImage("gui_notepad_patch");
    m_Font = LoadFont("font_14");
    m_Close = {LoadImage("gui_notepad_close_button"), {908.0f, 15.0f}};
    // Registration comes first because ShowTab finds its tab by id among the registered ones. As
    // the first header shown, the notes tab is also selected.
    RegisterTab(&m_Notes);
    ShowTab("notes");
}

CNotepadTab* CNotepad::FindTab(const char* id) const {
    const CFixedString name(id);
    for (int i = 0; i < m_TabCount; ++i)
        if (m_Tabs[size_t(i)]->GetId() == name) return m_Tabs[size_t(i)];
    return nullptr;
}

CNotepadTab* CNotepad::CurrentTab() const {
    return m_Current >= 0 && m_Current < m_ShownCount ? m_Headers[size_t(m_Current)].tab : nullptr;
}

// Calls the tab's OnOpen each time, which loads the note clip for a page that changed while the
// book was closed. The mode is not pushed here: the caller must do it, since Close pops one.
void CNotepad::Open() {
    m_CloseFrame = 0;
    m_Host.PlaySound("journal_open");
    m_Host.SetMapFlag(true);
    if (CNotepadTab* tab = CurrentTab()) {
        m_Headers[size_t(m_Current)].state = kHeaderCurrent;
        tab->OnOpen();
    }
    m_Shown = true;
}

void CNotepad::Close() {
    m_Host.PopMode();
    m_Host.OnNotepadClosed();
    m_Host.SetMapFlag(false);
    m_Shown = false;
}

void CNotepad::Update() {
    if (CNotepadTab* tab = CurrentTab()) tab->Update();
}

void CNotepad::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Shown) return;
    DrawAt(renderer, m_Book, 0.0f, 0.0f);
    if (CNotepadTab* tab = CurrentTab()) {
        DrawAt(renderer, m_Patch, 66.0f, 66.0f);
        tab->Draw(renderer);
    }
    m_Close.Draw(renderer, m_CloseFrame);
}

// While the book is shown, each click is reported as taken, even when it hits nothing. A tab that
// returns true ends the search and plays the page sound.
bool CNotepad::OnClick(float x, float y) {
    if (!m_Shown) return false;
    CNotepadTab* tab = CurrentTab();
    if (tab && tab->Click(x, y)) {
        m_Host.PlaySound("journal_nextpage");
        return true;
    }
    for (int i = 0; i < m_ShownCount; ++i) {
        if (!m_Headers[size_t(i)].rect.Contains(int(x - 100.0f), int(y))) continue;
        if (i != m_Current) SelectHeader(i);
        return true;
    }
    if (m_Close.Contains(x, y)) Close();
    return true;
}

bool CNotepad::OnMouseMove(float x, float y) {
    if (!m_Shown) return false;
    CNotepadTab* tab = CurrentTab();
    if (tab && tab->MouseMove(x, y)) return true;
    bool hovered = false;
    for (int i = 0; i < m_ShownCount; ++i) {
        if (i == m_Current) continue;
        const bool over = m_Headers[size_t(i)].rect.Contains(int(x), int(y));
        m_Headers[size_t(i)].state = over ? kHeaderOver : kHeaderNormal;
        hovered = hovered || over;
    }
    if (!hovered) m_CloseFrame = m_Close.Contains(x, y) ? 1 : 0;
    return true;
}

void CNotepad::AddEntry(const char* noteId, const char* tabId) {
    if (m_Button) m_Button->SetUnread(true);
    CNotepadTab* tab = FindTab(tabId);
    if (!tab) {
        kw::core::ShowMessageBoxF("Error", "Notepad: can't find tab with id '%s'.", tabId);
        return;
    }
    if (tab == &m_Notes) m_Notes.AddNote(noteId);
}

void CNotepad::RemoveEntry(const char* noteId, const char* tabId) {
    CNotepadTab* tab = FindTab(tabId);
    if (!tab) {
        kw::core::ShowMessageBoxF("Error", "Notepad: can't find tab with id '%s'.", tabId);
        return;
    }
    if (tab == &m_Notes) m_Notes.RemoveNote(noteId);
}

// Ids must be unique because FindTab returns the first match and saved headers are restored by id.
// Only the pointer is kept, so a tab must live as long as the notepad uses it.
void CNotepad::RegisterTab(CNotepadTab* tab) {
    for (int i = 0; i < m_TabCount; ++i) {
        if (m_Tabs[size_t(i)] == tab) {
            kw::core::ShowMessageBoxF("Error", "Can't register tab '%s'. It is already registered.", tab->GetId().c_str());
            return;
        }
        if (m_Tabs[size_t(i)]->GetId() == tab->GetId()) {
            kw::core::ShowMessageBoxF("Error", "Can't register tab '%s'. Its id is not unique.", tab->GetId().c_str());
            return;
        }
    }
    if (m_TabCount >= kMaxTabs) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "journal: no room for tab '%s'",
                                         tab->GetId().c_str());
        return;
    }
    m_Tabs[size_t(m_TabCount++)] = tab;
}

bool CNotepad::IsTabShown(const char* tabId) const {
    const CFixedString name(tabId);
    for (int i = 0; i < m_ShownCount; ++i)
        if (m_Headers[size_t(i)].tab->GetId() == name) return true;
    return false;
}

// A tab already shown, a full header list or an unregistered id is ignored. The first header shown
// is selected at once, so there is a current tab as soon as the list is not empty.
void CNotepad::ShowTab(const char* tabId) {
    if (IsTabShown(tabId) || m_ShownCount >= kMaxTabs) return;
    CNotepadTab* tab = FindTab(tabId);
    if (!tab) return;
    m_Headers[size_t(m_ShownCount++)] = Header{kHeaderNormal, {}, tab};
    if (m_ShownCount == 1) SelectHeader(0);
}

void CNotepad::HideTab(const char* tabId) {
    const CFixedString name(tabId);
    for (int i = 0; i < m_ShownCount; ++i) {
        if (!(m_Headers[size_t(i)].tab->GetId() == name)) continue;
        for (int j = i + 1; j < m_ShownCount; ++j) m_Headers[size_t(j - 1)] = m_Headers[size_t(j)];
        m_Headers[size_t(--m_ShownCount)] = Header{};
        // Keeps the selection on the same tab when one before it goes: with headers A, B, C and C
        // current, hiding A moves m_Current from 2 to 1. Hiding the current one selects its left
        // neighbour, or leaves index 0 for the one that moved up.
        if (m_ShownCount == 0) m_Current = -1;
        else if (i <= m_Current && m_Current > 0) --m_Current;
        return;
    }
}

void CNotepad::SelectHeader(int index) {
    if (index < 0 || index >= m_ShownCount) return;
    if (m_Current >= 0 && m_Current < m_ShownCount && m_Current != index) m_Headers[size_t(m_Current)].state = kHeaderNormal;
    m_Current = index;
    m_Headers[size_t(index)].state = kHeaderCurrent;
    m_Headers[size_t(index)].tab->OnOpen();
}

// Counts two bytes for the tab totals and 96 for each of kMaxTabs name slots, used or not, plus
// each registered tab's own size. Hiding a tab therefore doesn't shrink it.
int32_t CNotepad::GetStateSize() const {
    int32_t size = 1 + 1 + kMaxTabs * 96;
    for (int i = 0; i < m_TabCount; ++i) size += m_Tabs[size_t(i)]->GetStateSize();
    return size;
}

// Shown names come before the tab records, and a registered tab is written even when hidden. The
// records follow registration order, and LoadState reads them back in that order.
void CNotepad::SaveState(qe::CSaveWriter& writer) const {
    writer.WriteByte(uint8_t(m_TabCount));
    writer.WriteByte(uint8_t(m_ShownCount));
    for (int i = 0; i < m_ShownCount; ++i) writer.WriteName(m_Headers[size_t(i)].tab->GetId());
    for (int i = 0; i < m_TabCount; ++i) m_Tabs[size_t(i)]->Save(writer);
}

bool CNotepad::LoadState(qe::CSaveReader& reader) {
    const int tabs = reader.ReadByte();
    if (!reader.Ok() || tabs != m_TabCount) return false;
    const int shown = reader.ReadByte();
    if (!reader.Ok()) return false;
    // Passing this test also keeps the name loop inside ids, since m_TabCount can't exceed
    // kMaxTabs.
    if (shown > m_TabCount) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                         "journal record shows %d tabs of %d registered: refused", shown, m_TabCount);
        return false;
    }
    std::array<CFixedString, kMaxTabs> ids;
    for (int i = 0; i < shown; ++i)
        if (!reader.ReadName(ids[size_t(i)])) return false;
    // The names are read before the old headers go, so a record cut short before this point
    // changes nothing. A tab that refuses its record later gives false with the headers already
    // rebuilt. The selection is not stored: the first name shown becomes current.
    m_Headers.fill(Header{});
    m_ShownCount = 0;
    m_Current = -1;
    for (int i = 0; i < shown; ++i) ShowTab(ids[size_t(i)].c_str());
    for (int i = 0; i < m_TabCount; ++i)
        if (!m_Tabs[size_t(i)]->Load(reader)) return false;
    return true;
}

// ----------------------------------------------------------------- button

CNotepadButton::CNotepadButton(CNotepad& notepad, CNotepadHost& host) : m_Notepad(notepad), m_Host(host) {
    SetState(1);
}

bool CNotepadButton::OnClick(kw::core::CPoint point) {
    static const std::string_view kLocked[] = {"Gallery1", "Desertwell_Closeup_Thorn", "Alchlaboratory_Closeup_Garemdoor",
                                               "Rockgarden_Closeup_Frog", "Alchlaboratory1"};
    const bool inside = m_Rect.Contains(point.X, point.Y);
    const std::string scene = m_Host.GetShownSceneName();
    // In these scenes a click inside the button is taken without opening the journal, while one
    // outside passes on. The names must match exactly, including case.
    for (std::string_view locked : kLocked)
        if (scene == locked) return inside;
    if (m_Host.GetMode() == CNotepadHost::kModeHiddenObject || !inside) return false;
    m_Unread = false;
    m_Host.OnNotepadOpened();
    m_Notepad.Open();
    // Balances the PopMode in Close; without it, closing the journal would remove the mode that
    // was active before.
    m_Host.PushMode(CNotepadHost::kModeNotepad);
    return true;
}

bool CNotepadButton::OnMouseMove(kw::core::CPoint point) {
    const bool inside = m_Rect.Contains(point.X, point.Y);
    // States 1 and 2 are normal and over, 3 and 4 the same with an unread note. An unread flag
    // changed by a click or by LoadState shows on the button at the next mouse move.
    SetState(inside ? (m_Unread ? 4 : 2) : (m_Unread ? 3 : 1));
    return inside;
}

void CNotepadButton::SetState(int32_t state) {
    // Leaving early on an unchanged state keeps the clip from restarting at each mouse move. The
    // state is stored before the clip loads, so a failed load is not tried again until the state
    // changes.
    if (state == m_State) return;
    m_State = state;
    static const char* const kClips[4] = {"notepad_normal", "notepad_over", "notepad_unread_normal", "notepad_unread_over"};
    if (state < 1 || state > 4 || !m_Clip.Load(kClips[state - 1], true)) return;
    m_Clip.SetSize(m_Clip.GetSize());
    const CVector2 drawn = m_Clip.GetDrawnSize();
    // Puts the position half the drawn size in from the left edge and up from y 768: a clip drawn
    // at 100 by 80 goes to (50, 728).
    m_Clip.SetPosition({drawn.X / 2.0f, 768.0f - drawn.Y / 2.0f});
    m_Clip.Play();
}

void CNotepadButton::Draw(kw::graphics::CRenderer& renderer) { m_Clip.Draw(renderer); }
void CNotepadButton::Update() { m_Clip.Update(); }

void CNotepadButton::SaveState(qe::CSaveWriter& writer) const { writer.WriteBool(m_Unread); }

bool CNotepadButton::LoadState(qe::CSaveReader& reader) {
    m_Unread = reader.ReadBool();
    return true;
}

}  // namespace game
