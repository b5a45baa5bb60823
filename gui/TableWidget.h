#pragma once
// A grid whose cells hold widget content loaded from the layout, drawn over
// per-cell back images. Columns follow their widest cell or a flexible share
// of the width, rows their tallest cell; grid lines and a frame come from a
// strip of 15 line images. An optional scroll bar scrolls the rows when only
// "table_height" of them show; an optional title row stays in place. With
// selection enabled a press selects a row ("row_selected"); a double click
// on a cell sends "table_double_click". Removing rows keeps the selected
// index on its row, or clears it with the row.

#include <vector>

#include "core/FixedString.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageWidget;
class CScrollWidget;

struct TableCell {
    WidgetHandle content;
    boost::intrusive_ptr<CImageWidget> back;
    int flex = 0;
    kw::core::CFixedString backImageName;
    CVector2 size;

    bool IsEmpty() const { return !content && !back; }
    void SetSize(float w, float h);
    void SetPosition(float x, float y);
    void SetBackImage(bool selected, const kw::core::CFixedString& name);
};

class CTableWidget : public CWidget {
public:
    CTableWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CTableWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    virtual void NotifyRowSelected();

    void AddRow(const kw::core::CSettingsGroup& row, const kw::core::CSettingsGroup& templates);
    void SelectRow(int index);
    void Clear();
    void RemoveRow(int index);
    void AddRowFromTemplate(int k);
    void UpdateScroll();
    void PositionCells();
    void FitToPreferredSize();
    CWidget* GetCellWidget(int row, int column) const;
    const TableCell* GetCell(int row, int column) const;
    int GetSelectedRow() const { return m_SelectedRow; }
    int GetRowCount() const { return m_RowCount; }
    int GetColumnCount() const { return m_ColumnCount; }
    const std::vector<float>& GetColumnWidths() const { return m_ColumnWidths; }
    const std::vector<float>& GetRowHeights() const { return m_RowHeights; }
    CScrollWidget* GetScroll() const { return m_Scroll.get(); }
    const kw::graphics::CImageInstance& GetLineImage(int i) const { return m_Lines[i]; }
    void SetLinesImage(const kw::graphics::CImageInstance& strip);

private:
    struct Measure {
        std::vector<float> widths, heights;
        std::vector<int> flex;
        int flexSum = 0;
        float fixed = 0;
    };
    Measure MeasureCells() const;
    float VisibleHeight() const;
    void DrawCell(CRenderer& renderer, const TableCell& cell) const;
    void DrawLine(CRenderer& renderer, int i, float x, float y, float w, float h);

    std::vector<std::vector<TableCell>> m_Rows;
    kw::core::CFixedString m_DefaultBack;
    int m_ColumnCount = 0;
    int m_RowCount = 0;
    std::vector<float> m_ColumnWidths;
    std::vector<float> m_RowHeights;
    int m_TableHeight = 0;
    boost::intrusive_ptr<CScrollWidget> m_Scroll;
    bool m_HasTitle = false;
    bool m_SelectionEnabled = false;
    kw::core::CFixedString m_SelectionBack;
    int m_SelectedRow = -1;
    kw::graphics::CImageInstance m_Lines[15];
    std::vector<std::unique_ptr<kw::core::CSettingsGroup>> m_RowCopies;
    const kw::core::CSettingsGroup* m_Templates = nullptr;
};

}  // namespace kw::gui
