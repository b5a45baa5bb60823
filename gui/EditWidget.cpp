/*
 * Implements a text field with caret, selection, undo history, clipboard keys and optional scroll
 * bars. Key and character handlers mostly edit a copy of m_Text, set m_Caret and the selection by
 * hand, and pass the copy to CommitText, which applies the length limit, records history, places
 * the caret image and reports the change. Caret moves from keys and mouse go through ApplyMove,
 * which extends or collapses the selection. GetTextRect supplies the scrolled layout rectangle
 * used for measuring, hit testing and drawing, so these agree on where a character lies. The
 * selection is the half-open range from m_SelStart to m_SelEnd, and the caret normally sits on one
 * of its ends.
 */
#include "gui/EditWidget.h"

#include <algorithm>

#include "core/CharClass.h"
#include "core/SystemIntegration.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "gui/CursorManager.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SettingsRead.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CRect;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;
using namespace kw::graphics;

namespace {

bool g_ClipboardEnabled = false;

// Allocated once and never destroyed, so the string stays usable while other static objects are
// being torn down.
std::u16string& RefusedCharacters() {
    static std::u16string* refused = new std::u16string();
    return *refused;
}

bool IsWordBreak(char16_t c) { return c == 32 || kw::core::IsPunctInUserLocale(c); }

}  // namespace

// m_Position counts the entries up to and including the current text, so the current one is at
// m_Position - 1. Pushing the current text again does nothing, which matters for undo: CommitText
// pushes the text Undo just returned, and without this test that would erase the entries Redo
// needs.
void EditHistory::Push(const std::u16string& text) {
    if (!m_Entries.empty() && m_Position > 0 && m_Entries[m_Position - 1] == text) return;
    // New text after an undo discards the undone entries.
    m_Entries.erase(m_Entries.begin() + m_Position, m_Entries.end());
    // The test runs before the push, so the list can hold m_Limit + 1 entries: the current text
    // and m_Limit older ones.
    if (m_Entries.size() > m_Limit) m_Entries.pop_front();
    m_Entries.push_back(text);
    m_Position = static_cast<uint32_t>(m_Entries.size());
}

// Steps back and returns the text that is now current. With "a", "ab", "abc" and m_Position 3,
// Undo sets 2 and returns "ab"; Redo then returns entry 2, "abc", and restores 3. When no step is
// possible both return the current text, or an empty string if there is no history.
std::u16string EditHistory::Undo() {
    if (!CanUndo()) return m_Position > 0 ? m_Entries[m_Position - 1] : std::u16string();
    --m_Position;
    return m_Entries[m_Position - 1];
}

std::u16string EditHistory::Redo() {
    if (!CanRedo()) return m_Position > 0 ? m_Entries[m_Position - 1] : std::u16string();
    return m_Entries[m_Position++];
}

void CEditWidget::SetClipboardEnabled(bool on) { g_ClipboardEnabled = on; }
bool CEditWidget::IsClipboardEnabled() { return g_ClipboardEnabled; }
void CEditWidget::SetRefusedCharacters(const std::u16string& characters) { RefusedCharacters() = characters; }

CEditWidget::CEditWidget(const CImageInstance& background, const CImageInstance& caret, const std::u16string& text,
                         const CFont* font, const SInsets& insets, const CFixedString& name, uint32_t layer,
                         uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove | kEventMouseUp), m_Font(font), m_Text(text) {
    m_Insets = insets;
    m_Background = new CImageWidget(background, CFixedString(), 0, 0);
    m_CaretImage = new CImageWidget(caret, CFixedString(), 0, 0);
    if (m_Font) {
        const CVector2 bg = m_Background->GetSize();
        // The field grows to fit the widest of its present size, its text with insets, and the
        // background: text of 80 with insets of 4 and 4 over a background of 60 gives at least 88.
        const float w = std::max({m_Size.X, static_cast<float>(m_Font->GetTextWidth(m_Text)) + insets.left + insets.right,
                                  bg.X});
        const float h =
            std::max({m_Size.Y, static_cast<float>(m_Font->GetPixHeight()) + insets.top + insets.bottom, bg.Y});
        CWidget::SetSize(w, h);
        m_Background->SetSize(w, h);
    }
    m_Background->SetAnchors(kAnchorAll);
    CImageInstance& img = m_Background->GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
    AddChild(m_Background);
    AddChild(m_CaretImage);
    SetCaret(0, true);
    // The caret stays hidden until SetFocused(true) shows it.
    m_CaretImage->AddFlags(kWidgetHidden);
}

CEditWidget::~CEditWidget() = default;

// The origin moves with the scroll values while the size stays that of the visible area. With a
// left inset of 4 and a horizontal value of 30, X is -26; a widget 200 wide with insets of 4 and 4
// and a vertical bar of 16 gives a width of 176.
CRect CEditWidget::GetTextRect() const {
    const SInsets& in = GetInsets();
    const CVector2& size = GetSize();
    const float hValue = m_HorizontalScroll ? m_HorizontalScroll->GetValue() : 0.0f;
    const float vValue = m_VerticalScroll ? m_VerticalScroll->GetValue() : 0.0f;
    const float vWidth = m_VerticalScroll ? m_VerticalScroll->GetSize().X : 0.0f;
    const float hHeight = m_HorizontalScroll ? m_HorizontalScroll->GetSize().Y : 0.0f;
    return CRect(kw::core::TruncateToInt(in.left - hValue), kw::core::TruncateToInt(in.top - vValue),
                 kw::core::TruncateToInt(size.X - in.right - in.left - vWidth),
                 kw::core::TruncateToInt(size.Y - in.bottom - in.top - hHeight));
}

void CEditWidget::SetPaletteColor(int index, const CColor& color) {
    if (index == 0) m_TextColor = color;
    else if (index == 1) m_SelectedTextColor = color;
    else if (index == 2) m_SelectionColor = color;
}

// Takes a sign: negative is left, zero is centre, positive is right.
void CEditWidget::SetHorizontalAlignment(int alignment) {
    m_HorizontalAlign = alignment < 0 ? kTextLeft : alignment == 0 ? kTextCenter : kTextRight;
}

void CEditWidget::SetMultiline(bool on) {
    m_Multiline = on;
    m_VerticalAlign = on ? kTextTop : kTextMiddle;
}

// Has to run after m_Text gets shorter, since the selection bounds are used as indices into it.
void CEditWidget::ClampSelection() {
    const uint32_t len = static_cast<uint32_t>(m_Text.size());
    m_SelStart = std::min(m_SelStart, len);
    m_SelEnd = std::min(m_SelEnd, len);
}

// Replaces the text from outside and sends the caret to its end. The selection is clamped but not
// collapsed onto the caret. A limit of 0 in m_MaxChars means no limit.
void CEditWidget::SetText(const std::u16string& text) {
    m_Text = text;
    if (m_MaxChars != 0 && m_Text.size() > m_MaxChars) m_Text.resize(m_MaxChars);
    m_History.Push(m_Text);
    ClampSelection();
    SetCaret(static_cast<int>(m_Text.size()), true);
    UpdateScrollRanges();
}

// The common end of an edit. Unlike SetText it keeps m_Caret, which the caller has already moved
// to suit the new text; SetCaret then clamps it and moves the image.
void CEditWidget::CommitText(const std::u16string& text) {
    m_Text = text;
    if (m_MaxChars != 0 && m_Text.size() > m_MaxChars) m_Text.resize(m_MaxChars);
    m_History.Push(m_Text);
    ClampSelection();
    SetCaret(static_cast<int>(m_Caret), true);
    UpdateScrollRanges();
}

void CEditWidget::SetSelection(int a, int b) {
    const int len = static_cast<int>(m_Text.size());
    a = kw::core::ClampInt(a, 0, len);
    b = kw::core::ClampInt(b, 0, len);
    if (b < a) std::swap(a, b);
    m_SelStart = static_cast<uint32_t>(a);
    m_SelEnd = static_cast<uint32_t>(b);
    // A caret already on either end is left there, because ApplyMove relies on it marking the
    // moving end. Otherwise it goes to the larger bound.
    if (m_Caret != m_SelStart && m_Caret != m_SelEnd) SetCaret(b, true);
}

// Measures the character before the caret, or the first one when the caret is at 0. After a line
// break it takes the character that follows the break, since the caret belongs to the new line.
// Returns false without a font or text.
bool CEditWidget::CharCell(CRect& cell) const {
    if (!m_Font || m_Text.empty()) return false;
    std::u16string measured = m_Text;
    int index = m_Caret > 0 ? static_cast<int>(m_Caret) - 1 : 0;
    if (measured[index] == u'\n') {
        index = static_cast<int>(m_Caret);
        // Text ending in a break has no character on its last line, so one is appended to the
        // copy: for "ab\n" with the caret at 3, index 3 is measured in "ab\n\n".
        if (index == static_cast<int>(measured.size())) measured.push_back(u'\n');
    }
    return GetMeasuringTextRender().GetCharPosition(m_Font, measured.c_str(), GetTextRect(), GetTextFlags(), 0,
                                                    index, cell);
}

// Clamps the position, scrolls if asked, and centres the caret image on the character edge. It
// leaves the selection alone, so callers that move the caret have to update that themselves.
void CEditWidget::SetCaret(int position, bool scrollIntoView) {
    m_Caret = static_cast<uint32_t>(kw::core::ClampInt(position, 0, static_cast<int>(m_Text.size())));
    if (!m_CaretImage) return;
    if (!m_Font) {
        m_CaretImage->SetPosition(0, 0);
        return;
    }
    const CVector2 image = m_CaretImage->GetSize();
    CRect cell;
    // Empty text has no cell to measure, so a space stands in to give the line's position and
    // height.
    if (m_Text.empty()) {
        GetMeasuringTextRender().GetCharPosition(m_Font, u" ", GetTextRect(), GetTextFlags(), 0, 0, cell);
        m_CaretImage->SetPosition(static_cast<float>(cell.X) - image.X / 2,
                                  static_cast<float>(cell.Y + cell.Height / 2) - image.Y / 2);
        return;
    }
    if (!CharCell(cell)) return;
    const bool lineStart = m_Caret == 0 || m_Text[m_Caret - 1] == u'\n';
    if (scrollIntoView && (m_HorizontalScroll || m_VerticalScroll)) {
        const CRect rect = GetTextRect();
        if (CScrollWidget* h = m_HorizontalScroll.get()) {
            // Position 0 scrolls fully back; elsewhere the value changes just by the amount the
            // cell sticks out, so a cell at X -12 lowers it by 12.
            if (m_Caret == 0) h->SetValue(0);
            else if (cell.X < 0) h->SetValue(h->GetValue() + static_cast<float>(cell.X));
            else if (cell.X + cell.Width > rect.Width)
                h->SetValue(h->GetValue() + static_cast<float>(cell.X + cell.Width - rect.Width));
        }
        if (CScrollWidget* v = m_VerticalScroll.get()) {
            if (m_Caret == 0) v->SetValue(0);
            else if (cell.Y < 0) v->SetValue(v->GetValue() + static_cast<float>(cell.Y));
            else if (cell.Y + cell.Height > rect.Height)
                v->SetValue(v->GetValue() + static_cast<float>(cell.Y + cell.Height - rect.Height));
        }
        // Scrolling moved the text rectangle, so the cell measured earlier no longer matches what
        // is drawn.
        if (!CharCell(cell)) return;
    }
    // At a line start the cell belongs to the character after the caret, so its left edge is used;
    // otherwise the right edge of the character before. A cell at 20 with width 8 gives 28, and an
    // image 2 wide is placed at 27.
    const int caretX = cell.X + (lineStart ? 0 : cell.Width);
    m_CaretImage->SetPosition(static_cast<float>(caretX) - image.X / 2,
                              static_cast<float>(cell.Y + cell.Height / 2) - image.Y / 2);
}

// Converts a point in widget coordinates to a caret position from 0 to the text length, not to a
// character index.
int CEditWidget::HitTestPoint(int x, int y) const {
    if (!m_Font) return 0;
    int index = -1;
    bool left = false, upper = false;
    GetMeasuringTextRender().HitTest(m_Font, m_Text.c_str(), GetTextRect(), GetTextFlags(), 0, CPoint(x, y), false,
                                     index, left, upper);
    // Also covers empty text, so m_Text[index] below is read for existing characters only.
    if (index < 0 || index >= static_cast<int>(m_Text.size())) return index < 0 ? 0 : static_cast<int>(m_Text.size());
    if (left) return index;
    // A hit on a line break puts the caret before it; index + 1 would land on the next line.
    if (m_Multiline && m_Text[index] == u'\n') return index;
    return index + 1;
}

void CEditWidget::OnTextChanged() {
    if (m_Parent) m_Parent->OnEvent("text_changed", this);
}

void CEditWidget::UpdateScrollRanges() {
    // Comes before the early return so that the parent hears of the change even when the field has
    // no font or scroll bars.
    OnTextChanged();
    if (!m_Font || (!m_HorizontalScroll && !m_VerticalScroll)) return;
    const CRect rect = GetTextRect();
    CPoint size;
    GetMeasuringTextRender().GetTextSize(m_Font, m_Text.c_str(), rect, GetTextFlags(), 0, size);
    if (CScrollWidget* h = m_HorizontalScroll.get()) {
        h->SetMaxValue(static_cast<float>(size.X));
        h->SetPageSize(static_cast<float>(rect.Width));
        h->SetValue(h->GetValue());
    }
    if (CScrollWidget* v = m_VerticalScroll.get()) {
        v->SetMaxValue(static_cast<float>(size.Y));
        v->SetPageSize(static_cast<float>(rect.Height));
        v->SetValue(v->GetValue());
    }
}

// When a bar moves, the text shifts under the caret, so the image is placed again. Passing false
// keeps SetCaret from scrolling back to the caret, which would undo the user's scrolling and set
// the bar's value again from inside its own event.
void CEditWidget::OnEvent(const char* name, CBaseWidget* sender) {
    CWidget::OnEvent(name, sender);
    if (std::string_view(name) == "value_changed" && sender &&
        (sender == m_HorizontalScroll.get() || sender == m_VerticalScroll.get()))
        SetCaret(static_cast<int>(m_Caret), false);
}

// Inserts one character in place of the selection. A character is refused unless it is
// alphanumeric in the user's locale, a space or a line break; it must also not be in the refused
// list, a break needs a multiline field, and the font, if set, needs a glyph for it.
bool CEditWidget::OnChar(char16_t c, int mods, uint32_t raw, bool phase) {
    if (!(kw::core::IsAlnumInUserLocale(c) || c == 32 || c == 10)) return false;
    if (RefusedCharacters().find(c) != std::u16string::npos) return false;
    if (c == 10 && !m_Multiline) return false;
    if (m_Font && !m_Font->FindGlyph(c)) return false;
    std::u16string text = m_Text;
    if (m_SelStart < m_SelEnd) {
        if (m_Caret == m_SelEnd) m_Caret = m_SelStart;
        text.erase(m_SelStart, m_SelEnd - m_SelStart);
        m_Caret = std::min<uint32_t>(m_SelStart, static_cast<uint32_t>(text.size()));
        m_SelEnd = m_SelStart;
    }
    // The limit is tested after the selection is removed, so typing over selected text works in a
    // full field. If the rest is still too long, the removal alone is committed.
    if (m_MaxChars != 0 && text.size() >= m_MaxChars) {
        if (text != m_Text) CommitText(text);
        return false;
    }
    m_Caret = std::min<uint32_t>(m_Caret, static_cast<uint32_t>(text.size()));
    text.insert(text.begin() + m_Caret, c);
    // Stored before SetSelection, which clamps to the length of m_Text: typing a third character
    // at the end of "ab" needs position 3, and the old text would hold it at 2. SetSelection also
    // moves the caret there.
    m_Text = text;
    SetSelection(static_cast<int>(m_Caret) + 1, static_cast<int>(m_Caret) + 1);
    CommitText(text);
    return true;
}

// Moves the caret and, with Shift, keeps the opposite end of the old selection fixed. For a
// selection of 3 to 7 with the caret at 7, moving to 2 calls SetSelection(3, 2), which becomes 2
// to 3 with the caret at the start. The old values are passed by value because SetCaret overwrites
// m_Caret. An empty selection must first be brought to the caret by the caller.
void CEditWidget::ApplyMove(int newCaret, int mods, uint32_t oldStart, uint32_t oldEnd, uint32_t oldCaret) {
    SetCaret(newCaret, true);
    if (mods & kModShift) {
        if (oldCaret == oldStart) SetSelection(static_cast<int>(m_Caret), static_cast<int>(oldEnd));
        else SetSelection(static_cast<int>(oldStart), static_cast<int>(m_Caret));
    } else {
        SetSelection(static_cast<int>(m_Caret), static_cast<int>(m_Caret));
    }
}

// Cuts the selected range out of a copy of m_Text and collapses caret and selection to its start.
// The caret image and m_Text are untouched until the caller passes the copy to CommitText.
bool CEditWidget::EraseSelection(std::u16string& text) {
    if (m_SelStart >= m_SelEnd) return false;
    if (m_Caret == m_SelEnd) m_Caret = m_SelStart;
    text.erase(m_SelStart, m_SelEnd - m_SelStart);
    m_Caret = m_SelStart;
    m_SelEnd = m_SelStart;
    return true;
}

bool CEditWidget::OnKeyDown(int key, int mods, uint32_t raw, bool phase) {
    const bool control = (mods & kModControl) != 0;
    const int len = static_cast<int>(m_Text.size());
    const int caret = static_cast<int>(m_Caret);
    // An empty selection can lag behind the caret, for instance after SetText; bringing it along
    // makes a Shift move start from the caret and not from the old place.
    auto anchor = [&] {
        if (m_SelStart == m_SelEnd) m_SelStart = m_SelEnd = m_Caret;
    };
    auto move = [&](int target) {
        anchor();
        ApplyMove(target, mods, m_SelStart, m_SelEnd, m_Caret);
    };
    switch (key) {
    case kKeyLeft: move(caret - 1); return true;
    case kKeyRight: move(caret + 1); return true;
    case kKeyUp:
    case kKeyDown: {
        anchor();
        CRect cell;
        // With nothing to measure, Down goes to the end and Up to the start.
        if (!m_Font || !CharCell(cell)) {
            if (key == kKeyDown) ApplyMove(len, mods, m_SelStart, m_SelEnd, m_Caret);
            else ApplyMove(0, mods, m_SelStart, m_SelEnd, m_Caret);
            return true;
        }
        const int lineHeight = m_Font->GetPixHeight(), gap = m_Font->GetLineGap();
        int target = 0;
        if (key == kKeyUp) {
            // Aims at the middle of the line above. With a line height of 16, a gap of 2 and the
            // cell at Y 40, the point is at 30; for Down it is at 66.
            target = HitTestPoint(cell.X + cell.Width / 2, cell.Y - gap - lineHeight / 2);
        } else {
            CRect last;
            GetMeasuringTextRender().GetCharPosition(m_Font, m_Text.c_str(), GetTextRect(), GetTextFlags(), 0,
                                                     len - 1, last);
            // Down on the same line as the last character goes to the end of the text.
            target = last.Y == cell.Y ? len
                                      : HitTestPoint(cell.X + cell.Width / 2, cell.Y + lineHeight + gap + lineHeight / 2);
        }
        ApplyMove(target, mods, m_SelStart, m_SelEnd, m_Caret);
        return true;
    }
    case kKeyHome:
        if (len > 0) {
            // The search starts before the caret so that a break right at the caret is not taken
            // as this line's start. In "ab\ncd" with the caret at 5 it finds index 2 and moves to
            // 3. At 0 it is skipped, since caret - 1 would wrap round as a size_t.
            const size_t nl = caret > 0 ? m_Text.rfind(u'\n', static_cast<size_t>(caret - 1)) : std::u16string::npos;
            move(nl == std::u16string::npos ? 0 : static_cast<int>(nl) + 1);
        }
        return true;
    case kKeyEnd:
        if (len > 0) {
            // The search includes the caret's own position, so End pressed just before a break
            // stays there.
            const size_t nl = m_Text.find(u'\n', static_cast<size_t>(caret));
            move(nl == std::u16string::npos ? len : static_cast<int>(nl));
        }
        return true;
    // Page keys ignore lines and pages and go to the start or end of the whole text.
    case kKeyPageUp: move(0); return true;
    case kKeyPageDown: move(len); return true;
    case kKeyBackspace: {
        std::u16string text = m_Text;
        if (EraseSelection(text)) {
            CommitText(text);
        } else if (caret > 0 && len > 0) {
            int from = caret - 1;
            if (control)
                while (from > 0 && !IsWordBreak(text[static_cast<size_t>(from)])) --from;
            text.erase(static_cast<size_t>(from), static_cast<size_t>(caret - from));
            m_Caret = static_cast<uint32_t>(from);
            m_SelStart = m_SelEnd = m_Caret;
            CommitText(text);
        }
        return true;
    }
    case kKeyDelete: {
        std::u16string text = m_Text;
        if (m_SelStart < m_SelEnd) {
            // Deleting a selection also puts it on the clipboard when the clipboard is enabled, as
            // Control+X does.
            if (g_ClipboardEnabled) kw::core::SetClipboardText(m_Text.substr(m_SelStart, m_SelEnd - m_SelStart));
            EraseSelection(text);
            CommitText(text);
        } else if (caret < len) {
            int to = caret + 1;
            if (control)
                while (to < len && !IsWordBreak(text[static_cast<size_t>(to)])) ++to;
            text.erase(static_cast<size_t>(caret), static_cast<size_t>(to - caret));
            CommitText(text);
        }
        return true;
    }
    case kKeyEnter:
        // The break passes through OnChar and so meets the same refusals and length limit as a
        // typed character; the key counts as handled either way.
        if (m_Multiline) OnChar(u'\n', mods, raw, phase);
        else if (m_Parent) m_Parent->SetFocus(this);
        return true;
    default: break;
    }
    // From here on the keys are Control shortcuts; returning false leaves other keys unhandled.
    if (!control) return false;
    switch (key) {
    case 'A':
        if (len > 0) {
            // The caret goes to the end of the selection, so a following Shift move adjusts that
            // end and keeps 0 fixed.
            m_SelStart = 0;
            m_SelEnd = static_cast<uint32_t>(len);
            SetCaret(len, true);
        }
        return true;
    case 'Z':
        // The caret keeps its index and is merely clamped to the restored text.
        if (m_History.CanUndo()) CommitText(m_History.Undo());
        return true;
    case 'Y':
        if (m_History.CanRedo()) CommitText(m_History.Redo());
        return true;
    case 'C':
        if (!g_ClipboardEnabled) return false;
        // Without a selection the whole text is copied; Control+X likewise cuts all of it.
        kw::core::SetClipboardText(m_SelStart < m_SelEnd ? m_Text.substr(m_SelStart, m_SelEnd - m_SelStart) : m_Text);
        return true;
    case 'V': {
        if (!g_ClipboardEnabled) return false;
        std::u16string paste;
        if (!kw::core::GetClipboardText(paste)) return true;
        std::u16string text = m_Text;
        if (m_SelStart < m_SelEnd) {
            text.replace(m_SelStart, m_SelEnd - m_SelStart, paste);
            m_Caret = m_SelStart + static_cast<uint32_t>(paste.size());
        } else if (m_MaxChars == 0 || text.size() < m_MaxChars) {
            text.insert(m_Caret, paste);
            m_Caret += static_cast<uint32_t>(paste.size());
        }
        m_SelStart = m_SelEnd = std::min<uint32_t>(m_Caret, static_cast<uint32_t>(text.size()));
        // The caret may now lie beyond the limit, and CommitText pulls it back: with a limit of
        // 10, pasting 5 characters at the end of 8 gives 13, and both text and caret are cut to
        // 10.
        CommitText(text);
        return true;
    }
    case 'X': {
        if (!g_ClipboardEnabled) return false;
        std::u16string text = m_Text;
        if (m_SelStart < m_SelEnd) {
            kw::core::SetClipboardText(m_Text.substr(m_SelStart, m_SelEnd - m_SelStart));
            EraseSelection(text);
        } else {
            kw::core::SetClipboardText(m_Text);
            text.clear();
            m_Caret = m_SelStart = m_SelEnd = 0;
        }
        CommitText(text);
        return true;
    }
    default: return false;
    }
}

bool CEditWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    // Children such as the scroll bars get the press first; if one takes it, no selection starts.
    if (CWidget::OnMouseDown(pt, button, mods, phase)) return true;
    if (phase) return false;
    if (!m_Focused && m_Parent) m_Parent->SetFocus(this);
    m_MouseSelecting = true;
    if (m_SelStart == m_SelEnd) m_SelStart = m_SelEnd = m_Caret;
    const uint32_t oldStart = m_SelStart, oldEnd = m_SelEnd, oldCaret = m_Caret;
    // A plain press collapses the selection at the hit position, while a press with Shift extends
    // the present one.
    ApplyMove(HitTestPoint(pt.X, pt.Y), mods, oldStart, oldEnd, oldCaret);
    return true;
}

bool CEditWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    if (CWidget::OnMouseMove(pt, mods, phase)) return true;
    // Needed on each move, because CCursorManager::OnMouseMoved falls back to the arrow.
    if (!phase) CCursorManager::Instance().SetCursor(CCursorManager::kText);
    if (m_MouseSelecting) {
        if (m_SelStart == m_SelEnd) m_SelStart = m_SelEnd = m_Caret;
        // Shift is forced during a drag so that the end where the press landed stays fixed while
        // the caret follows the pointer.
        ApplyMove(HitTestPoint(pt.X, pt.Y), mods | kModShift, m_SelStart, m_SelEnd, m_Caret);
    }
    return false;
}

bool CEditWidget::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    if (CWidget::OnMouseUp(pt, button, mods, phase)) return true;
    m_MouseSelecting = false;
    return false;
}

// Losing focus ends a drag and collapses the selection onto the caret. The parent is told last,
// when the field's own state is already up to date.
void CEditWidget::SetFocused(bool focused) {
    CWidget::SetFocused(focused);
    if (m_CaretImage) {
        if (focused) m_CaretImage->RemoveFlags(kWidgetHidden);
        else m_CaretImage->AddFlags(kWidgetHidden);
    }
    if (!focused) {
        m_MouseSelecting = false;
        m_SelStart = m_SelEnd = m_Caret;
    }
    if (m_Parent) m_Parent->OnEvent(focused ? "got_focus" : "lost_focus", this);
}

// Without a font nothing is drawn, not even the background. The children are drawn under a clip of
// the whole widget; the clip is then narrowed to the area inside the insets and bars, so that
// scrolled text cannot run over them. PopState undoes both clips.
void CEditWidget::Render(CRenderer& renderer) {
    if (!m_Font) return;
    const SInsets& in = GetInsets();
    renderer.PushState();
    renderer.IntersectClip(CQuad::FromRect(0, 0, m_Size.X, m_Size.Y));
    CWidget::Render(renderer);
    const float vWidth = m_VerticalScroll ? m_VerticalScroll->GetSize().X : 0.0f;
    const float hHeight = m_HorizontalScroll ? m_HorizontalScroll->GetSize().Y : 0.0f;
    renderer.IntersectClip(CQuad::FromRect(in.left, in.top, m_Size.X - in.left - in.right - vWidth,
                                           m_Size.Y - in.top - in.bottom - hHeight));
    // A selection is shown only while focused. The last index passed is inclusive, hence the - 1:
    // a selection of 2 to 5 passes 2 and 4. The pair -1, -1 means no selection.
    if (m_Focused && m_SelStart < m_SelEnd)
        renderer.DrawText(m_Font, m_Text, GetTextRect(), GetTextFlags(), 0, &m_TextColor, nullptr,
                          &m_SelectedTextColor, &m_SelectionColor, static_cast<int>(m_SelStart),
                          static_cast<int>(m_SelEnd) - 1);
    else
        renderer.DrawText(m_Font, m_Text, GetTextRect(), GetTextFlags(), 0, &m_TextColor, nullptr, nullptr, nullptr,
                          -1, -1);
    renderer.PopState();
}

void CEditWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    CWidget::LoadFromSettings(node, templates);
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("edit_template"), CFixedString("id"), node.GetAttribute(CFixedString("edit_template")));
    m_Font = kw::core::CFontManager::Instance().FindFont(tpl->GetAttribute(CFixedString("font")).c_str());
    m_Text = ReadWText(node, "text");
    unsigned maxChars = m_MaxChars;
    if (ReadUInt(node, "max_chars", maxChars)) m_MaxChars = maxChars;
    bool multiline = m_Multiline;
    node.QueryBool(CFixedString("multiline"), multiline);
    SetMultiline(multiline);
    const std::string& j = tpl->GetAttribute(CFixedString("justification"));
    // The attribute is searched for a word, with left tried before right and right before center;
    // if none occurs, the alignment stays as it was.
    if (j.find("left") != std::string::npos) m_HorizontalAlign = kTextLeft;
    else if (j.find("right") != std::string::npos) m_HorizontalAlign = kTextRight;
    else if (j.find("center") != std::string::npos) m_HorizontalAlign = kTextCenter;
    m_TextColor = tpl->GetColor(CFixedString("color_text"));
    m_SelectedTextColor = tpl->GetColor(CFixedString("color_selected_text"));
    m_SelectionColor = tpl->GetColor(CFixedString("color_selection"));
    ReadInsets(tpl->FindNamedChild(CFixedString("insets")), m_Insets);
    // Takes out the background and caret made earlier, since the template supplies its own images.
    // The temporary vector holds references, so both widgets stay alive while they are removed
    // from m_Children.
    for (const WidgetHandle& c : std::vector<WidgetHandle>{m_Background, m_CaretImage}) {
        c->ClearParent();
        m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), c), m_Children.end());
    }
    m_CaretImage = new CImageWidget(CImageInstance(tpl->GetAttribute(CFixedString("cursor_image")).c_str()),
                                    CFixedString(), 0, 0);
    m_Background = new CImageWidget(CImageInstance(tpl->GetAttribute(CFixedString("back_image")).c_str()),
                                    CFixedString(), 0, 0);
    const CVector2 bg = m_Background->GetSize();
    // The size read by the base class is a minimum: the field still grows to fit the background,
    // the text and the font height.
    float w = std::max(m_Size.X, bg.X), h = std::max(m_Size.Y, bg.Y);
    if (m_Font) {
        w = std::max(w, static_cast<float>(m_Font->GetTextWidth(m_Text)) + m_Insets.left + m_Insets.right);
        h = std::max(h, static_cast<float>(m_Font->GetPixHeight()) + m_Insets.top + m_Insets.bottom);
    }
    CWidget::SetSize(w, h);
    m_Background->SetSize(w, h);
    CImageInstance& img = m_Background->GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
    m_Background->SetAnchors(kAnchorAll);
    AddChild(m_Background);
    AddChild(m_CaretImage);
    auto makeBar = [&](const char* key, bool vertical) {
        boost::intrusive_ptr<CScrollWidget> bar(new CScrollWidget(CImageInstance(), CImageInstance(), CImageInstance(),
                                                                  CImageInstance(), vertical, CFixedString(), 0, 0));
        const CSettingsGroup* g = tpl->FindNamedChild(CFixedString(key));
        // A template without a group for this bar loads it from the empty group.
        bar->LoadFromSettings(g ? *g : *CSettingsGroup::GetEmptyGroup(), templates);
        bar->SetValue(0);
        bar->SetButtonStep(20);
        return bar;
    };
    if (node.GetAttribute(CFixedString("horz_scroll")) == "true") m_HorizontalScroll = makeBar("horizontal_scroll", false);
    if (node.GetAttribute(CFixedString("vert_scroll")) == "true") m_VerticalScroll = makeBar("vertical_scroll", true);
    // Both thicknesses are read before either bar is placed, so each can leave the shared corner
    // free. In a field of 200 by 100 with bars 16 thick, the horizontal one sits at Y 84 with
    // width 184 and the vertical one at X 184 with height 84.
    const float vWidth = m_VerticalScroll ? m_VerticalScroll->GetSize().X : 0.0f;
    const float hHeight = m_HorizontalScroll ? m_HorizontalScroll->GetSize().Y : 0.0f;
    if (m_HorizontalScroll) {
        m_HorizontalScroll->SetAnchors(kAnchorLeft | kAnchorRight | kAnchorBottom);
        m_HorizontalScroll->SetPosition(0, m_Size.Y - hHeight);
        m_HorizontalScroll->SetSize(m_Size.X - vWidth, hHeight);
        AddChild(m_HorizontalScroll);
    }
    if (m_VerticalScroll) {
        m_VerticalScroll->SetAnchors(kAnchorRight | kAnchorTop | kAnchorBottom);
        m_VerticalScroll->SetPosition(m_Size.X - vWidth, 0);
        m_VerticalScroll->SetSize(vWidth, m_Size.Y - hHeight);
        AddChild(m_VerticalScroll);
    }
    // Done after the bars exist, because GetTextRect subtracts their thickness and scroll values.
    SetCaret(static_cast<int>(m_Text.size()), true);
    m_CaretImage->AddFlags(kWidgetHidden);
}

}  // namespace kw::gui
