// GUI widgets: a 1,000-line list (colour refresh on a mouse move, line
// layout) and an edit's caret placement and hit test on 2,000 characters.
// Google Benchmark prints the time of one operation per row.
#include <benchmark/benchmark.h>

#include "../tests/graphics/FontTestSupport.h"
#include "gui/EditWidget.h"
#include "gui/ListWidget.h"
#include "gui/ScrollWidget.h"

namespace {

using kw::core::CFixedString;
using kw::graphics::CImageInstance;

kw::graphics::test::SyntheticFont& Font() {
    static auto* font = new kw::graphics::test::SyntheticFont();
    return *font;
}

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
        y = (y + 7) % 400;
    }
}
BENCHMARK(BM_ListMouseMoveRefresh);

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
        at = (at + 97) % 2000;
    }
}
BENCHMARK(BM_EditCaretPlacement2000);

void BM_EditHitTest2000(benchmark::State& state) {
    auto edit = MakeEdit();
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(edit->HitTestPoint(250, y));
        y = (y + 13) % 800;
    }
}
BENCHMARK(BM_EditHitTest2000);

}  // namespace

BENCHMARK_MAIN();
