/*
 * Declares a text field and the undo list it owns. Keys, characters and mouse events come in
 * through the overridden CWidget handlers. The caret and both selection ends are offsets into the
 * same m_Text, so code that changes the text has to bring all three along with it. EditHistory
 * stores whole texts rather than single edits, which is why undo and redo hand back a complete
 * string.
 */
#pragma once
// The text entry field: one UTF-16 text in one font, a caret image, a
// selection, keyboard editing with an undo history of 40 steps, optional
// lines split at newlines, optional scroll bars, and a typing filter that
// takes only letters, digits and spaces (core/CharClass). Sends
// "text_changed" after every change, "got_focus" and "lost_focus".
//
// Every committed text leaves the caret and the selection inside it (a
// lowered maximum length, an undo or a redo may shorten the text).

#include <deque>
#include <string>

#include "graphics/ImageInstance.h"
#include "graphics/TextFlags.h"
#include "gui/Widget.h"

namespace kw::graphics {
class CFont;
}

namespace kw::gui {

class CImageWidget;
class CScrollWidget;

// m_Position counts the entries up to and including the current text, which therefore sits at
// index m_Position - 1. With three entries and m_Position at 2, a step is possible either way; at
// 1 there is no older text to go back to, and at 3 nothing newer.
class EditHistory {
public:
    explicit EditHistory(uint32_t limit = 40) : m_Limit(limit) {}
    void Push(const std::u16string& text);
    bool CanUndo() const { return m_Position > 1; }
    bool CanRedo() const { return m_Position < m_Entries.size(); }
    std::u16string Undo();
    std::u16string Redo();
    size_t GetCount() const { return m_Entries.size(); }
    uint32_t GetPosition() const { return m_Position; }

private:
    std::deque<std::u16string> m_Entries;
    uint32_t m_Position = 0;
    uint32_t m_Limit;
};

class CEditWidget : public CWidget {
public:
    // The numbers must match what CGuiManager::VirtualKeyToKeyCode returns, since a key arrives as
    // a plain int: VK_DELETE becomes 10009 there and is kKeyDelete here. The gap at 10008 is the
    // Insert key, which has no name in this list.
    enum Key {
        kKeyLeft = 10000,
        kKeyRight = 10001,
        kKeyUp = 10002,
        kKeyDown = 10003,
        kKeyHome = 10004,
        kKeyEnd = 10005,
        kKeyPageUp = 10006,
        kKeyPageDown = 10007,
        kKeyDelete = 10009,
        kKeyBackspace = 10011,
        kKeyEnter = 10012,
    };
    // Modifiers are single bits, so a value of 3 means Shift and Control together; test with a
    // mask, not with equality.
    static constexpr int kModShift = 1;
    static constexpr int kModControl = 2;

    CEditWidget(const kw::graphics::CImageInstance& background, const kw::graphics::CImageInstance& caret,
                const std::u16string& text, const kw::graphics::CFont* font, const SInsets& insets,
                const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    // Defined out of line because releasing the intrusive_ptr members needs the full CImageWidget
    // and CScrollWidget, which are just forward-declared here.
    ~CEditWidget() override;

    void OnEvent(const char* name, CBaseWidget* sender) override;
    // CGuiManager calls the root's character and key handlers with phase false, and its pointer
    // handlers first with false and then, if the root still takes input, with true.
    bool OnChar(char16_t character, int mods, uint32_t raw, bool phase) override;
    bool OnKeyDown(int key, int mods, uint32_t raw, bool phase) override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void SetFocused(bool focused) override;
    virtual void OnTextChanged();

    void SetText(const std::u16string& text);
    // Refers to the live text; copy it if the old value is needed across a change.
    const std::u16string& GetText() const { return m_Text; }
    void SetMaxChars(uint32_t count) { m_MaxChars = count; }
    uint32_t GetMaxChars() const { return m_MaxChars; }
    void SetSelection(int a, int b);
    int GetSelectionStart() const { return static_cast<int>(m_SelStart); }
    int GetSelectionEnd() const { return static_cast<int>(m_SelEnd); }
    int GetCaret() const { return static_cast<int>(m_Caret); }
    void SetCaret(int position, bool scrollIntoView);
    void SetPaletteColor(int index, const CColor& color);
    void SetHorizontalAlignment(int alignment);
    void SetMultiline(bool on);
    bool IsMultiline() const { return m_Multiline; }
    // Stores the bare pointer, so the font has to stay alive for as long as the widget uses it.
    void SetFont(const kw::graphics::CFont* font) { m_Font = font; }
    kw::core::CRect GetTextRect() const;
    int HitTestPoint(int x, int y) const;
    kw::graphics::TextFlags GetTextFlags() const { return m_HorizontalAlign | m_VerticalAlign; }
    const EditHistory& GetHistory() const { return m_History; }
    CImageWidget* GetCaretImage() const { return m_CaretImage.get(); }
    CScrollWidget* GetHorizontalScroll() const { return m_HorizontalScroll.get(); }
    CScrollWidget* GetVerticalScroll() const { return m_VerticalScroll.get(); }

    // Process-wide: the clipboard keys (off) and the characters typing refuses.
    static void SetClipboardEnabled(bool on);
    static bool IsClipboardEnabled();
    static void SetRefusedCharacters(const std::u16string& characters);

private:
    void CommitText(const std::u16string& text);
    void UpdateScrollRanges();
    bool CharCell(kw::core::CRect& cell) const;
    void ApplyMove(int newCaret, int mods, uint32_t oldStart, uint32_t oldEnd, uint32_t oldCaret);
    bool EraseSelection(std::u16string& text);
    void ClampSelection();

    EditHistory m_History{40};
    const kw::graphics::CFont* m_Font = nullptr;
    std::u16string m_Text;
    kw::graphics::TextFlags m_HorizontalAlign = kw::graphics::kTextLeft;
    kw::graphics::TextFlags m_VerticalAlign = kw::graphics::kTextMiddle;
    uint32_t m_MaxChars = 0;
    CColor m_TextColor = CColor::FromArgb(0xFFFFFFFF);
    CColor m_SelectedTextColor = CColor::FromArgb(0xFF404040);
    CColor m_SelectionColor = CColor::FromArgb(0xFFC0C0C0);
    boost::intrusive_ptr<CImageWidget> m_Background;
    boost::intrusive_ptr<CImageWidget> m_CaretImage;
    boost::intrusive_ptr<CScrollWidget> m_HorizontalScroll;
    boost::intrusive_ptr<CScrollWidget> m_VerticalScroll;
    bool m_Multiline = false;
    // Counted in UTF-16 units, so a character outside the basic plane spans two positions.
    uint32_t m_Caret = 0;
    uint32_t m_SelStart = 0;
    uint32_t m_SelEnd = 0;
    bool m_MouseSelecting = false;
};

}  // namespace kw::gui
