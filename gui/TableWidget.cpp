/*
 * Shows rows of cells as a table with measured or flexible columns, an optional fixed title row,
 * row selection, a scroll bar and grid lines. LoadFromSettings builds the cells through AddRow,
 * then FitToPreferredSize leads to SetSize, which measures them and stores column widths and row
 * heights; UpdateScroll and PositionCells work from those stored sizes. AddRow does no layout, so
 * a caller that adds rows later must size the table again. Scrolling moves the cells without
 * measuring them anew. Render draws cells and lines itself, in an order that lets lines cover
 * cells.
 */
#include "gui/TableWidget.h"

#include <algorithm>

#include "core/Keyword.h"
#include "graphics/Renderer.h"
#include "gui/ImageWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SettingsRead.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

namespace {

void AddDrawFlags(CImageWidget& w) {
    CImageInstance& img = w.GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
}

constexpr uint32_t kTopLayer = 0xFFFFFFFFu;

}  // namespace

// Either widget may be null: LoadFromSettings pads short rows with empty cells.
void TableCell::SetSize(float w, float h) {
    size = CVector2(w, h);
    if (content) content->SetSize(w, h);
    if (back) back->SetSize(w, h);
}

void TableCell::SetPosition(float x, float y) {
    if (content) content->SetPosition(x, y);
    if (back) back->SetPosition(x, y);
}

// The name matters only for a selected cell; otherwise the cell's own stored image comes back. The
// draw flags are set again after the swap so that the new image is drawn with them too.
void TableCell::SetBackImage(bool selected, const CFixedString& name) {
    if (!back) return;
    back->SetImageByName(selected ? name : backImageName);
    AddDrawFlags(*back);
}

CTableWidget::CTableWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask) {
    // Scrolled rows get positions above or below the widget, and clipping keeps them from showing
    // there.
    AddFlags(kWidgetClip);
}

CTableWidget::~CTableWidget() = default;

// Cuts the strip into 15 equal frames and leaves out one pixel on each side of a frame. A strip
// 150 wide has frames of 10, so frame 3 is read from x 31 with a width of 8. Without a drawable
// image the frames are cleared and DrawLine skips them.
void CTableWidget::SetLinesImage(const CImageInstance& strip) {
    const CPoint s = strip.GetDrawableImage() ? strip.GetSize() : CPoint();
    const int fw = s.X / 15;
    for (int i = 0; i < 15; ++i) {
        m_Lines[i] = CImageInstance();
        if (!strip.GetDrawableImage()) continue;
        m_Lines[i] = strip;
        m_Lines[i].SetFlags(m_Lines[i].GetFlags() | CImageInstance::kFlagSnap);
        m_Lines[i].SetSourceRect(1 + i * fw, 0, fw - 2, s.Y);
    }
}

// Checks the column against the row's own length, since rows added after loading may be shorter
// than others. The pointer leads into m_Rows and must not be kept once the row is removed.
const TableCell* CTableWidget::GetCell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_Rows.size())) return nullptr;
    if (column < 0 || column >= static_cast<int>(m_Rows[row].size())) return nullptr;
    return &m_Rows[row][column];
}

CWidget* CTableWidget::GetCellWidget(int row, int column) const {
    const TableCell* cell = GetCell(row, column);
    return cell ? cell->content.get() : nullptr;
}

// Appends the row's widgets and raises the column count if this row is wider. Sizes and positions
// stay as they were until the next SetSize.
void CTableWidget::AddRow(const CSettingsGroup& row, const CSettingsGroup& templates) {
    std::vector<TableCell> cells;
    int counted = 0;
    bool started = false;
    for (const auto& child : row.GetChildren()) {
        const bool isCell = std::string_view(child->GetName().c_str()) == "cell";
        if (!started && !isCell) continue;
        started = true;
        ++counted;
        if (!isCell) continue;
        TableCell cell;
        cell.content = new CWidget(CFixedString(), 0, 0);
        cell.content->LoadFromSettings(*child, templates);
        // Content and background are both marked hidden as children; Render draws them through
        // DrawCell, where it controls their order and the clip.
        cell.content->AddFlags(kWidgetHidden);
        const std::string& back = child->GetAttribute(CFixedString("back_image"));
        // The name is kept in the cell so that SetBackImage can bring it back when the selection
        // leaves the row.
        cell.backImageName = back.empty() ? m_DefaultBack : CFixedString(back.c_str());
        cell.back = new CImageWidget(cell.backImageName, CFixedString(), 0, 0);
        cell.back->AddFlags(kWidgetHidden);
        AddDrawFlags(*cell.back);
        ReadInt(*child, "flex", cell.flex);
        AddChild(cell.back);
        AddChild(cell.content);
        cells.push_back(std::move(cell));
    }
    m_Rows.push_back(std::move(cells));
    m_ColumnCount = std::max(m_ColumnCount, counted);
    ++m_RowCount;
}

// Keeps m_RowCopies, so AddRowFromTemplate can fill the table again afterwards.
void CTableWidget::Clear() {
    // Focus is let go before the cells, one of which may hold it, are removed.
    if (m_RowCount > 0 || m_ColumnCount > 0) SetFocus(nullptr);
    for (auto& row : m_Rows)
        for (TableCell& cell : row) {
            if (cell.content) RemoveChild(cell.content);
            if (cell.back) RemoveChild(cell.back.get());
        }
    m_Rows.clear();
    m_ColumnCount = m_RowCount = 0;
    m_ColumnWidths.clear();
    m_RowHeights.clear();
    m_SelectedRow = -1;
}

// Drops the row together with its stored height, so the heights below still match their rows. The
// rest keep the sizes of the last SetSize and only move up.
void CTableWidget::RemoveRow(int index) {
    if (index < 0 || index >= static_cast<int>(m_Rows.size())) return;
    for (TableCell& cell : m_Rows[index]) {
        if (cell.content) RemoveChild(cell.content);
        if (cell.back) RemoveChild(cell.back.get());
    }
    m_Rows.erase(m_Rows.begin() + index);
    if (index < static_cast<int>(m_RowHeights.size())) m_RowHeights.erase(m_RowHeights.begin() + index);
    --m_RowCount;
    // Counted afresh because the removed row may have been the widest.
    m_ColumnCount = 0;
    for (const auto& row : m_Rows) m_ColumnCount = std::max(m_ColumnCount, static_cast<int>(row.size()));
    m_ColumnWidths.resize(static_cast<size_t>(m_ColumnCount), 0.0f);
    // The selection stays on its row, or goes with it.
    if (m_SelectedRow == index) m_SelectedRow = -1;
    else if (m_SelectedRow > index) --m_SelectedRow;
    PositionCells();
}

// k counts the "row" entries of the settings from 0, title row included. Does nothing for an index
// out of range or before settings were loaded.
void CTableWidget::AddRowFromTemplate(int k) {
    if (k >= 0 && k < static_cast<int>(m_RowCopies.size()) && m_Templates) AddRow(*m_RowCopies[k], *m_Templates);
}

// Finds the widest content per column, the tallest per row and the largest flex per column. The
// fixed sum covers columns with flex 0. Flex starts at 0 and is only raised, so a negative setting
// counts as 0 and flexSum is above 0 whenever a column is flexible.
CTableWidget::Measure CTableWidget::MeasureCells() const {
    Measure m;
    m.widths.assign(static_cast<size_t>(m_ColumnCount), 0.0f);
    m.flex.assign(static_cast<size_t>(m_ColumnCount), 0);
    m.heights.assign(m_Rows.size(), 0.0f);
    for (size_t i = 0; i < m_Rows.size(); ++i)
        for (size_t j = 0; j < m_Rows[i].size() && j < m.widths.size(); ++j) {
            const TableCell& cell = m_Rows[i][j];
            CVector2 s;
            if (cell.content && cell.content->GetLayoutBox()) s = cell.content->GetLayoutBox()->Measure();
            m.widths[j] = std::max(m.widths[j], s.X);
            m.heights[i] = std::max(m.heights[i], s.Y);
            m.flex[j] = std::max(m.flex[j], cell.flex);
        }
    for (int j = 0; j < m_ColumnCount; ++j) {
        m.flexSum += m.flex[j];
        if (m.flex[j] == 0) m.fixed += m.widths[j];
    }
    return m;
}

// m_TableHeight counts rows, not pixels, and includes the title. With 5 and twelve rows the first
// five heights are added, wherever the table is scrolled; with 0, or no fewer than the rows there
// are, all of them count.
float CTableWidget::VisibleHeight() const {
    const int n = (m_TableHeight > 0 && m_TableHeight < m_RowCount) ? m_TableHeight : m_RowCount;
    float h = 0;
    for (int i = 0; i < n && i < static_cast<int>(m_RowHeights.size()); ++i) h += m_RowHeights[i];
    return h;
}

CVector2 CTableWidget::GetPreferredSize() const {
    const Measure m = MeasureCells();
    // Finds the least total for the flexible columns at which each share still holds its content.
    // Flex 1 and 3 with contents 50 and 90 ask for 200 and 120; 200 wins and splits into 50 and
    // 150.
    float flexible = 0;
    for (int j = 0; j < m_ColumnCount; ++j)
        if (m.flex[j] > 0)
            flexible = std::max(flexible, m.widths[j] * static_cast<float>(m.flexSum) / static_cast<float>(m.flex[j]));
    const float width = flexible + m.fixed + (m_Scroll ? m_Scroll->GetSize().X : 0.0f);
    const int n = (m_TableHeight > 0 && m_TableHeight < m_RowCount) ? m_TableHeight : m_RowCount;
    float height = 0;
    for (int i = 0; i < n && i < static_cast<int>(m.heights.size()); ++i) height += m.heights[i];
    return CVector2(width, height);
}

void CTableWidget::FitToPreferredSize() {
    const CVector2 p = GetPreferredSize();
    SetSize(p.X, p.Y);
}

// Renews the stored widths and heights, passes them to the cells and ends in UpdateScroll, which
// depends on them.
void CTableWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    float available = width;
    // A disabled bar takes no room from the columns.
    if (m_Scroll && !m_Scroll->IsDisabled()) available -= m_Scroll->GetSize().X;
    const Measure m = MeasureCells();
    m_ColumnWidths = m.widths;
    m_RowHeights = m.heights;
    for (int j = 0; j < m_ColumnCount; ++j)
        if (m.flex[j] > 0)
            m_ColumnWidths[j] = static_cast<float>(m.flex[j]) * (available - m.fixed) / static_cast<float>(m.flexSum);
    for (size_t i = 0; i < m_Rows.size(); ++i)
        for (size_t j = 0; j < m_Rows[i].size() && j < m_ColumnWidths.size(); ++j)
            m_Rows[i][j].SetSize(m_ColumnWidths[j], m_RowHeights[i]);
    UpdateScroll();
}

// Turns the bar on when there are more rows than m_TableHeight allows, otherwise off, then places
// the cells.
void CTableWidget::UpdateScroll() {
    if (m_ColumnCount == 0 || m_RowCount == 0) return;
    if (m_Scroll && m_TableHeight > 0 && m_TableHeight < m_RowCount) {
        float total = 0;
        for (float h : m_RowHeights) total += h;
        float visible = VisibleHeight();
        // The title does not scroll, so its height leaves both range and page. Ten rows of 20
        // showing four, title included, give a range of 180, a page of 60, a wheel factor of 12
        // and a bar that starts at y 20.
        const float title = m_HasTitle && !m_RowHeights.empty() ? m_RowHeights[0] : 0.0f;
        total -= title;
        visible -= title;
        m_Scroll->RemoveFlags(kWidgetHidden | kWidgetDisabled);
        m_Scroll->SetMaxValue(total);
        m_Scroll->SetPageSize(visible);
        m_Scroll->SetWheelFactor(0.2f * visible);
        m_Scroll->SetPosition(m_Size.X - m_Scroll->GetSize().X, title);
        m_Scroll->SetSize(m_Scroll->GetSize().X, m_Size.Y - title);
    } else if (m_Scroll) {
        m_Scroll->SetMaxValue(0);
        m_Scroll->SetPageSize(0);
        m_Scroll->AddFlags(kWidgetHidden | kWidgetDisabled);
    }
    PositionCells();
}

// Places cells from the stored sizes and the bar's value, so it is cheap enough to run on each
// scroll step.
void CTableWidget::PositionCells() {
    const float offset = m_Scroll ? m_Scroll->GetValue() : 0.0f;
    float y = -offset;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        float x = 0;
        for (size_t j = 0; j < m_Rows[i].size(); ++j) {
            // The title stays at 0 but its height still moves y on. With rows of 20 and a scroll
            // of 30, row 1 lands at -10 and row 2 at 10.
            m_Rows[i][j].SetPosition(x, (m_HasTitle && i == 0) ? 0.0f : y);
            // Cells added since the last SetSize may have no stored width yet.
            if (j < m_ColumnWidths.size()) x += m_ColumnWidths[j];
        }
        if (i < m_RowHeights.size()) y += m_RowHeights[i];
    }
}

// Ignores the title row, the row already selected and indexes out of range, and sends no event for
// them.
void CTableWidget::SelectRow(int index) {
    if (index < 0 || index >= m_RowCount || index >= static_cast<int>(m_Rows.size()) || index == m_SelectedRow ||
        (m_HasTitle && index == 0))
        return;
    // The old row gets its own images back before the new one is marked.
    if (m_SelectedRow >= 0 && m_SelectedRow < static_cast<int>(m_Rows.size()))
        for (TableCell& cell : m_Rows[m_SelectedRow]) cell.SetBackImage(false, CFixedString());
    // Set before the event goes out, so the parent's handler finds the new row.
    m_SelectedRow = index;
    for (TableCell& cell : m_Rows[index]) cell.SetBackImage(true, m_SelectionBack);
    NotifyRowSelected();
}

void CTableWidget::NotifyRowSelected() {
    if (m_Parent) m_Parent->OnEvent("row_selected", this);
}

// A moved scroll bar shifts the cells; their sizes stay valid.
void CTableWidget::OnEvent(const char* name, CBaseWidget* sender) {
    CWidget::OnEvent(name, sender);
    if (m_Scroll && sender == m_Scroll.get() && kw::core::IsKeyword(name, "value_changed")) PositionCells();
}

// Selects the row under the pointer, then leaves the result of the press to the base class.
// Padding cells have no content and cannot be hit.
bool CTableWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    if (m_SelectionEnabled)
        for (size_t i = 0; i < m_Rows.size(); ++i)
            for (const TableCell& cell : m_Rows[i])
                if (cell.content &&
                    cell.content->GetQuad().Contains(static_cast<float>(pt.X), static_cast<float>(pt.Y))) {
                    SelectRow(static_cast<int>(i));
                    break;
                }
    return CWidget::OnMouseDown(pt, button, mods, phase);
}

// Works without selection being enabled and skips the title. The event carries the table as sender
// and no row index.
bool CTableWidget::OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_HasTitle && i == 0) continue;
        for (const TableCell& cell : m_Rows[i])
            if (cell.content && m_Parent &&
                cell.content->GetQuad().Contains(static_cast<float>(pt.X), static_cast<float>(pt.Y)))
                m_Parent->OnEvent("table_double_click", this);
    }
    return CWidget::OnMouseDoubleClick(pt, mods, phase);
}

// When the base class leaves the wheel unused, it goes to the bar in the bar's own coordinates, so
// it works anywhere over the table. With a bar present the wheel counts as handled whatever the
// bar answers.
bool CTableWidget::OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
    if (CWidget::OnMouseWheel(pt, notches, mods, phase)) return true;
    if (!m_Scroll) return false;
    m_Scroll->OnMouseWheel(m_Scroll->ScreenToLocal(pt), notches, mods, phase);
    return true;
}

void CTableWidget::DrawCell(CRenderer& renderer, const TableCell& cell) const {
    if (cell.back) cell.back->Draw(renderer);
    if (cell.content) cell.content->Draw(renderer);
}

// The frame index i has a fixed meaning in Render: 0 to 3 are the corners clockwise from top left,
// 4 to 7 the joints on the left, top, right and bottom edges, 8 the inner crossing, 9 to 12 the
// top, bottom, left and right edges, 13 the inner horizontal and 14 the inner vertical line.
void CTableWidget::DrawLine(CRenderer& renderer, int i, float x, float y, float w, float h) {
    if (m_Lines[i].GetDrawableImage()) m_Lines[i].RenderInRect(renderer, kw::core::CRectF{x, y, w, h});
}

void CTableWidget::Render(CRenderer& renderer) {
    CWidget::Render(renderer);
    // Rows added since the last SetSize have no height yet and are left out.
    const int rows = static_cast<int>(std::min(m_Rows.size(), m_RowHeights.size()));
    const int columns = static_cast<int>(m_ColumnWidths.size());
    if (rows == 0 || columns == 0) return;
    // Vertical lines are a frame wide less two pixels, horizontal ones the strip's height.
    const bool lines = m_Lines[0].GetDrawableImage() != nullptr;
    const float q = lines ? static_cast<float>(m_Lines[0].GetSourceRect().W) : 0.0f;
    const float t = lines ? static_cast<float>(m_Lines[0].GetSourceRect().H) : 0.0f;
    float e = 0, total = 0;
    for (float w : m_ColumnWidths) e += w;
    for (float h : m_RowHeights) total += h;
    const float a = VisibleHeight();
    const float h0 = m_RowHeights[0];
    auto columnBorders = [&](auto f) {
        float x = -q / 2;
        for (int j = 0; j + 1 < columns; ++j) {
            x += m_ColumnWidths[j];
            f(x);
        }
    };
    auto rowBorders = [&](float y0, auto f) {
        float y = y0 - t / 2;
        for (int i = 0; i + 1 < rows; ++i) {
            y += m_RowHeights[i];
            f(y);
        }
    };
    int first = 0;
    bool pushed = false;
    // With a title over scrolling rows, the title and its lines are drawn first, before the clip
    // shuts that area off. The clip then spans from the title's bottom to the visible height, so
    // rows scrolled upwards cannot paint over it.
    if (m_HasTitle && m_TableHeight > 0 && m_TableHeight < m_RowCount) {
        for (const TableCell& cell : m_Rows[0]) DrawCell(renderer, cell);
        DrawLine(renderer, 9, 0, 0, e, t);
        DrawLine(renderer, 11, 0, 0, q, a);
        DrawLine(renderer, 12, e - q, 0, q, a);
        DrawLine(renderer, 13, 0, h0 - t / 2, e, t);
        columnBorders([&](float x) {
            DrawLine(renderer, 14, x, 0, q, h0);
            DrawLine(renderer, 8, x, h0 - t / 2, q, t);
        });
        DrawLine(renderer, 4, 0, h0 - t / 2, q, t);
        DrawLine(renderer, 6, e - q, h0 - t / 2, q, t);
        renderer.PushState();
        renderer.IntersectClip(CQuad::FromRect(0, h0, e, a - h0));
        pushed = true;
        first = 1;
    }
    // Drawn from the last row up, so an earlier row lies over a later one where they overlap.
    for (int i = rows - 1; i >= first; --i)
        for (const TableCell& cell : m_Rows[i]) DrawCell(renderer, cell);
    // Inner lines move with the cells; the outer frame below uses fixed positions.
    const float g = (m_Scroll && !m_Scroll->IsDisabled()) ? -m_Scroll->GetValue() : 0.0f;
    rowBorders(g, [&](float y) { DrawLine(renderer, 13, 0, y, e, t); });
    columnBorders([&](float x) { DrawLine(renderer, 14, x, g, q, total); });
    // Crossings follow the lines they join, as joints and corners follow the edges, so that they
    // cover the places where lines meet.
    rowBorders(g, [&](float y) { columnBorders([&](float x) { DrawLine(renderer, 8, x, y, q, t); }); });
    DrawLine(renderer, 9, 0, 0, e, t);
    DrawLine(renderer, 10, 0, a - t, e, t);
    DrawLine(renderer, 11, 0, 0, q, a);
    DrawLine(renderer, 12, e - q, 0, q, a);
    columnBorders([&](float x) {
        DrawLine(renderer, 5, x, 0, q, t);
        DrawLine(renderer, 7, x, a - t, q, t);
    });
    rowBorders(g, [&](float y) {
        DrawLine(renderer, 4, 0, y, q, t);
        DrawLine(renderer, 6, e - q, y, q, t);
    });
    DrawLine(renderer, 0, 0, 0, q, t);
    DrawLine(renderer, 1, e - q, 0, q, t);
    DrawLine(renderer, 3, e - q, a - t, q, t);
    DrawLine(renderer, 2, 0, a - t, q, t);
    // Must match the PushState of the title branch, or the clip would stay on for later drawing.
    if (pushed) renderer.PopState();
}

void CTableWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    Clear();
    m_RowCopies.clear();
    // Only the address is kept, and AddRowFromTemplate reads through it later, so the templates
    // must live as long as rows may be added that way.
    m_Templates = &templates;
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("table_template"), CFixedString("id"), node.GetAttribute(CFixedString("table_template")));
    // Read before the rows are built, because AddRow gives this image to cells that name none.
    tpl->QueryFixedString(CFixedString("default_back_image"), m_DefaultBack);
    SetLinesImage(CImageInstance(tpl->GetAttribute(CFixedString("lines_image")).c_str()));
    ReadInt(node, "table_height", m_TableHeight);
    m_HasTitle = node.GetBool(CFixedString("has_title"));
    m_SelectionEnabled = node.GetBool(CFixedString("enable_selection"));
    node.QueryFixedString(CFixedString("selection_back"), m_SelectionBack);
    // The template's selection image serves only when the table has none.
    if (m_SelectionBack.IsEmpty()) tpl->QueryFixedString(CFixedString("default_selection_back"), m_SelectionBack);
    if (m_Scroll) {
        RemoveChild(m_Scroll.get());
        m_Scroll = nullptr;
    }
    if (!tpl->GetAttribute(CFixedString("scroll_template")).empty()) {
        m_Scroll = new CScrollWidget(CImageInstance(), CImageInstance(), CImageInstance(), CImageInstance(), true,
                                     CFixedString(), 0, 0);
        m_Scroll->LoadFromSettings(*tpl, templates);
        m_Scroll->AddFlags(kWidgetHidden | kWidgetDisabled);
        m_Scroll->SetButtonStep(35);
    }
    if (const CSettingsGroup* rows = node.FindNamedChild(CFixedString("rows"))) {
        for (const auto& child : rows->GetChildren()) {
            if (std::string_view(child->GetName().c_str()) != "row") continue;
            // A copy of its own, so the row can be built again without the settings node.
            auto copy = std::make_unique<CSettingsGroup>(child->GetName());
            child->CopyTo(*copy);
            m_RowCopies.push_back(std::move(copy));
            AddRow(*child, templates);
            // True just after the first row was added, which is the title.
            if (m_HasTitle && m_Rows.size() == 1)
                for (TableCell& cell : m_Rows[0]) {
                    if (cell.back) cell.back->SetLayer(kTopLayer);
                    if (cell.content) cell.content->SetLayer(kTopLayer);
                }
        }
    }
    // Evens out the rows; the added cells have neither content nor background.
    for (auto& row : m_Rows) row.resize(static_cast<size_t>(m_ColumnCount));
    FitToPreferredSize();
    if (m_Scroll) {
        m_Scroll->SetValue(0);
        m_Scroll->SetAnchors(kAnchorRight | kAnchorTop | kAnchorBottom);
        m_Scroll->SetPosition(m_Size.X - m_Scroll->GetSize().X, 0);
        m_Scroll->SetSize(0, m_Size.Y);
        AddChild(m_Scroll);
        // The lines above have just changed the bar's place and size, so they are worked out again
        // here, title included.
        UpdateScroll();
    }
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
