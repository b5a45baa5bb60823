// GUI widgets: a 1,000-line list (colour refresh on a mouse move, line
// layout), an edit's caret placement and hit test on 2,000 characters, and a
// table of 50 x 10 cells sized and drawn (into the recording device's batch:
// the GUI's own cost, no rasterising).
// Google Benchmark prints the time of one operation per row.
#include <benchmark/benchmark.h>

#include "NoWindowHost.h"
#include "../tests/graphics/FontTestSupport.h"
#include "gui/EditWidget.h"
#include "gui/ListWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/TableWidget.h"
#include "gui/WidgetFactory.h"
#include "graphics/D3DDevice.h"
#include "graphics/Renderer.h"
#include "platform/RecordingRenderDevice.h"

namespace {

using kw::core::CFixedString;
using kw::graphics::CImageInstance;

// One font serves all the widgets here. It is allocated on first use and never deleted, so the
// pointers that the lists and edits are given stay valid until the process ends.
kw::graphics::test::SyntheticFont& Font() {
    static auto* font = new kw::graphics::test::SyntheticFont();
    return *font;
}

// Fills the list with 1,000 lines whose text repeats every 26: "linea" to "linez", then "linea"
// again.
boost::intrusive_ptr<kw::gui::CListWidget> MakeList() {
    boost::intrusive_ptr<kw::gui::CListWidget> list(
        new kw::gui::CListWidget(CImageInstance(), nullptr, &Font().Font(), CFixedString("list"), 0, 0));
    list->SetSize(300, 400);
    for (int i = 0; i < 1000; ++i) list->AddLine(u"line" + std::u16string(1, char16_t(u'a' + i % 26)));
    return list;
}

void BM_ListMouseMoveRefresh(benchmark::State& state) {
    auto list = MakeList();
    int y = 0;
    for (auto _ : state) {
        list->OnMouseMove(kw::core::CPoint(50, y), 0, false);
        // The step of 7 shares no factor with 400, so the pointer visits all 400 heights of the
        // list before repeating: after 399 comes 406 % 400 = 6.
        y = (y + 7) % 400;
    }
}
BENCHMARK(BM_ListMouseMoveRefresh);

// The list is built before the loop, so adding the lines is not part of the time.
void BM_ListLayout1000(benchmark::State& state) {
    auto list = MakeList();
    for (auto _ : state) list->LayoutLines();
}
BENCHMARK(BM_ListLayout1000);

boost::intrusive_ptr<kw::gui::CEditWidget> MakeEdit() {
    boost::intrusive_ptr<kw::gui::CEditWidget> edit(new kw::gui::CEditWidget(
        CImageInstance(), CImageInstance(), u"", &Font().Font(), kw::gui::SInsets(), CFixedString("edit"), 0, 0));
    edit->SetMultiline(true);
    std::u16string text;
    // Every 50th character is a line break, which gives 40 lines of 49 letters each.
    for (int i = 0; i < 2000; ++i) text.push_back(i % 50 == 49 ? u'\n' : char16_t(u'a' + i % 26));
    edit->SetText(text);
    edit->SetSize(600, 900);
    return edit;
}

void BM_EditCaretPlacement2000(benchmark::State& state) {
    auto edit = MakeEdit();
    int at = 0;
    for (auto _ : state) {
        edit->SetCaret(at, false);
        // Jumps through the text instead of walking it: 1940 is followed by 2037 % 2000 = 37. The
        // caret index stays within 0 to 1999.
        at = (at + 97) % 2000;
    }
}
BENCHMARK(BM_EditCaretPlacement2000);

void BM_EditHitTest2000(benchmark::State& state) {
    auto edit = MakeEdit();
    int y = 0;
    for (auto _ : state) {
        // The result is handed to the framework so the compiler cannot drop the call as unused.
        benchmark::DoNotOptimize(edit->HitTestPoint(250, y));
        y = (y + 13) % 800;
    }
}
BENCHMARK(BM_EditHitTest2000);

struct Table {
    Table() {
        kw::gui::RegisterStandardWidgets();
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table_widget><named_object name=\"rows\"><rows>";
        for (int r = 0; r < 50; ++r) {
            xml += "<row>";
            // Cell widths run from 40 to 49, 445 in all per row, and only the odd columns have
            // flex 1. The 50 rows of height 20 add up to the 1000 that both table benchmarks set.
            for (int c = 0; c < 10; ++c) xml += "<cell width=\"" + std::to_string(40 + c) + "\" height=\"20\" flex=\"" +
                                               std::to_string(c % 2) + "\"/>";
            xml += "</row>";
        }
        xml += "</rows></named_object></table_widget>";
        doc.ParseXmlString(xml);
        table = new kw::gui::CTableWidget(CFixedString(), 0, 0);
        table->LoadFromSettings(*doc.GetChild(CFixedString("table_widget")), *kw::core::CSettingsGroup::GetEmptyGroup());
    }
    kw::core::CSettings doc;
    // Declared after the document, so this reference is released before the settings it was loaded
    // from are destroyed.
    boost::intrusive_ptr<kw::gui::CTableWidget> table;
};

void BM_TableSize50x10(benchmark::State& state) {
    Table t;
    float w = 700;
    for (auto _ : state) {
        t.table->SetSize(w, 1000);
        // Alternates between 700 and 720 so that no call repeats the size before it. Both values
        // are exact as floats, which makes the equality test reliable.
        w = w == 700 ? 720 : 700;
    }
}
BENCHMARK(BM_TableSize50x10)->Unit(benchmark::kMicrosecond);

void BM_TableDraw50x10(benchmark::State& state) {
    Table t;
    // Sized once outside the timed part, so the loop measures drawing alone.
    t.table->SetSize(700, 1000);
    kw::bench::TimeRecordedDraw(state, [&](kw::graphics::CRenderer& renderer) { t.table->Draw(renderer); });
}
BENCHMARK(BM_TableDraw50x10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
