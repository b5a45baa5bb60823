#pragma once
// A drop-down list: a row of a back image, a label showing the chosen line
// and a button at its right end, with a list that opens below the row. A
// press elsewhere in the window closes an open list. Sends "list_showed"
// when the list opens and "line_selected" after a line is picked.
//
// Any negative selection reads as none: the label is never filled from a
// line that does not exist.

#include "core/FixedString.h"
#include "gui/Widget.h"

namespace kw::gui {

class CButtonWidget;
class CImageWidget;
class CLabelWidget;
class CListWidget;

class CComboBoxWidget : public CWidget {
public:
    CComboBoxWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CComboBoxWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    virtual void NotifyLineSelected();

    void AddString(const std::u16string& text);
    void SelectLine(int index, bool notify);
    void SetText(const std::u16string& text);
    void ShowList(bool open);
    bool IsListOpen() const;
    int GetCount() const;
    void Clear();
    std::u16string GetString(int index) const;
    int FindString(const std::u16string& text) const;
    void SetString(int index, const std::u16string& text);
    void RemoveString(int index);
    int GetSelectedLine() const;
    CLabelWidget* GetLabel() const { return m_Label.get(); }
    CButtonWidget* GetButton() const { return m_Button.get(); }
    CListWidget* GetList() const { return m_List.get(); }

private:
    std::u16string SelectedText() const;

    boost::intrusive_ptr<CLabelWidget> m_Label;
    boost::intrusive_ptr<CButtonWidget> m_Button;
    boost::intrusive_ptr<CImageWidget> m_Back;
    boost::intrusive_ptr<CListWidget> m_List;
    kw::core::CFixedString m_OpenSound;
    kw::core::CFixedString m_SelectSound;
};

}  // namespace kw::gui
