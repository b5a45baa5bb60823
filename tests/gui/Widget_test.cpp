// The widget tree: layer order, deferred removal, anchors, coordinate
// rounding, update order, reference counts and focus on detach.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

using namespace guitest;
using kw::gui::CWidget;
using kw::gui::WidgetHandle;

namespace {

// Lists the direct children's names in list order, front first, so expected lists read from the
// top of the stack downwards.
std::vector<std::string> Names(const kw::gui::CBaseWidget& w) {
    std::vector<std::string> out;
    for (const WidgetHandle& c : w.GetChildren()) out.push_back(c->GetName().c_str());
    return out;
}

// One case of AddChild: the layers already present, in the order they are added, then the layer
// asked for and the layer and place expected.
struct LayerRow {
    std::vector<uint32_t> existing;
    uint32_t added;
    uint32_t wantLayer;
    size_t wantIndex;  // position in the child list (front = top)
};

class WidgetLayers : public ::testing::TestWithParam<LayerRow> {};

TEST_P(WidgetLayers, AddedChildTakesItsLayerAndPlace) {
    auto parent = MakeWindow("root", 100, 100);
    int n = 0;
    for (uint32_t layer : GetParam().existing) parent->AddChild(new Probe(("c" + std::to_string(n++)).c_str(), layer));
    // The local handle keeps the probe reachable after AddChild, so its final layer and its place
    // can be compared.
    boost::intrusive_ptr<Probe> added(new Probe("new", GetParam().added));
    parent->AddChild(added);
    EXPECT_EQ(added->GetLayer(), GetParam().wantLayer);
    // Stops the case before an index past the end of the list could be used.
    ASSERT_LT(GetParam().wantIndex, parent->GetChildren().size());
    EXPECT_EQ(parent->GetChildren()[GetParam().wantIndex].get(), added.get());
}

// An asked layer of 0 means "choose one": the child joins the highest layer present, leaving
// 0xFFFFFFFF out, or gets 1 when there is none. So {5, 2} gives 5 and two topmost children give 1.
// Other layers are kept as asked, and 5 goes between 7 and 4 at index 1.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetLayers,
    ::testing::Values(LayerRow{{0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 1, 2},  // under the -1 children
                      LayerRow{{5, 2}, 0, 5, 0},                       // joins layer 5, in front of it
                      LayerRow{{}, 0, 1, 0}, LayerRow{{3, 3}, 3, 3, 0},  // same layer: the last added is in front
                      LayerRow{{1000}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},     // -1 over 1000
                      LayerRow{{7, 4}, 5, 5, 1}));

TEST(WidgetTree, AddingTwiceOrNothingChangesNothingAndRemovalWaitsForTheUpdate) {
    auto parent = MakeWindow("root", 100, 100);
    auto child = MakeProbe("a", 0, 0, 40, 30);
    parent->AddChild(child);
    parent->AddChild(child);
    parent->AddChild(WidgetHandle());
    ASSERT_EQ(parent->GetChildren().size(), 1u);
    // RemoveChild only marks the child; it stays in the list until UpdateTree, so code that walks
    // the children in between still meets it, with a size of zero.
    EXPECT_TRUE(parent->RemoveChild(child.get()));
    EXPECT_EQ(parent->GetChildren().size(), 1u) << "detached only at the next update";
    EXPECT_EQ(child->GetSize(), kw::core::CVector2(0, 0)) << "a removed widget reports no size";
    auto stranger = MakeProbe("b", 0, 0, 1, 1);
    EXPECT_FALSE(parent->RemoveChild(stranger.get()));
    parent->UpdateTree();
    EXPECT_TRUE(parent->GetChildren().empty());
    // The local handle keeps the child alive after it is detached, which is what makes reading its
    // parent valid here.
    EXPECT_EQ(child->GetParent(), nullptr);
}

TEST(WidgetTree, ChildrenUpdateBeforeTheirParentHigherLayerFirstAndDisabledSkipOwnUpdate) {
    // The log is shared between cases, so entries left by an earlier one have to go first.
    Log().clear();
    auto root = MakeProbe("root", 0, 0, 10, 10);
    auto low = MakeProbe("low", 0, 0, 1, 1, 2);
    auto high = MakeProbe("high", 0, 0, 1, 1, 9);
    auto grandchild = MakeProbe("grand", 0, 0, 1, 1);
    low->AddChild(grandchild);
    root->AddChild(low);
    root->AddChild(high);
    high->AddFlags(kw::gui::kWidgetDisabled);
    root->UpdateTree();
    // The walk finishes a subtree before its owner: grand, then low, then root. The disabled high
    // writes no entry of its own.
    EXPECT_EQ(Log(), (std::vector<std::string>{"grand:update", "low:update", "root:update"}));
}

TEST(WidgetTree, LayerChangesResortAtTheEndOfTheUpdateStably) {
    auto root = MakeWindow("root", 10, 10);
    auto a = MakeProbe("a", 0, 0, 1, 1, 5), b = MakeProbe("b", 0, 0, 1, 1, 5), c = MakeProbe("c", 0, 0, 1, 1, 3);
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    // Within one layer the later child goes in front, so b precedes a.
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"b", "a", "c"}));
    c->SetLayer(5);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"b", "a", "c"})) << "resorted only by the update";
    root->UpdateTree();
    // The sort is stable: c now shares layer 5 but keeps its place behind a. Adding it anew would
    // have put it in front.
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"b", "a", "c"}));
    a->SetLayer(1);
    root->UpdateTree();
    // Only a has left layer 5, so b and c keep their order and a drops to the back.
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"b", "c", "a"}));
}

struct AnchorRow {
    uint32_t anchors;
    float x, w;
    float wantX, wantW;
};

class WidgetAnchors : public ::testing::TestWithParam<AnchorRow> {};

TEST_P(WidgetAnchors, ChildFollowsTheParentsWidth) {
    auto parent = MakeProbe("parent", 0, 0, 400, 300);
    auto child = MakeProbe("child", GetParam().x, 10, GetParam().w, 20);
    // The top anchor is added to each row so that the vertical position stays fixed and only the
    // width rule varies.
    child->SetAnchors(GetParam().anchors | kw::gui::kAnchorTop);
    parent->AddChild(child);
    // The resize comes after AddChild, because the child reacts to the change of its parent's
    // size, here 400 to 500.
    parent->SetSize(500, 300);
    EXPECT_FLOAT_EQ(child->GetPosition().X, GetParam().wantX);
    EXPECT_FLOAT_EQ(child->GetSize().X, GetParam().wantW);
    EXPECT_FLOAT_EQ(child->GetPosition().Y, 10);
}

// The parent grows by 100. A right anchor moves the child by that amount, both anchors stretch it
// from 50 to 150, and without either one position and width scale by 500 / 400: 100 becomes 125
// and 50 becomes 62.5.
INSTANTIATE_TEST_SUITE_P(Table, WidgetAnchors,
                         ::testing::Values(AnchorRow{kw::gui::kAnchorLeft, 100, 50, 100, 50},
                                           AnchorRow{kw::gui::kAnchorRight, 100, 50, 200, 50},
                                           AnchorRow{kw::gui::kAnchorLeft | kw::gui::kAnchorRight, 100, 50, 100, 150},
                                           AnchorRow{0, 100, 50, 125, 62.5f}));

TEST(WidgetTree, SameSizeSendsNoResizeAndAZeroWideParentScalesNothing) {
    auto parent = MakeProbe("parent", 0, 0, 400, 300);
    auto child = MakeProbe("child", 100, 10, 50, 20);
    child->SetAnchors(0);
    parent->AddChild(child);
    // Setting the same size again must leave the unanchored child alone.
    parent->SetSize(400, 300);
    EXPECT_FLOAT_EQ(child->GetPosition().X, 100);
    auto empty = MakeProbe("empty", 0, 0, 0, 0);
    auto inner = MakeProbe("inner", 3, 4, 5, 6);
    inner->SetAnchors(0);
    empty->AddChild(inner);
    // Without anchors the child would scale by new width over old, here 100 / 0; a zero old size
    // has to skip the scaling, so position and size stay as they were.
    empty->SetSize(100, 100);
    EXPECT_FLOAT_EQ(inner->GetPosition().X, 3) << "no division by a zero old size";
    EXPECT_FLOAT_EQ(inner->GetSize().X, 5);
}

struct RoundRow {
    float px, py;
    int x, y;
    int wantX, wantY;
};

class WidgetScreenToLocal : public ::testing::TestWithParam<RoundRow> {};

TEST_P(WidgetScreenToLocal, RoundsHalvesAwayFromZero) {
    auto w = MakeProbe("w", GetParam().px, GetParam().py, 10, 10);
    const CPoint q = w->ScreenToLocal(CPoint(GetParam().x, GetParam().y));
    EXPECT_EQ(q, CPoint(GetParam().wantX, GetParam().wantY));
}

INSTANTIATE_TEST_SUITE_P(Table, WidgetScreenToLocal,
                         ::testing::Values(RoundRow{3.5f, 3.5f, 10, 10, 7, 7}, RoundRow{0, 0, 5, -5, 5, -5},
                                           RoundRow{10.5f, 0.4f, 10, 0, -1, 0}, RoundRow{2.5f, 0, 0, 0, -3, 0}));

TEST(WidgetTree, ScaledTransformMapsPointsBothWays) {
    auto w = MakeProbe("w", 100, 50, 10, 10);
    w->SetTransform(kw::core::Matrix3::MakeScale(2, 2));
    // The position comes off before the scale is undone: (120 - 100) / 2 = 10 and (70 - 50) / 2 =
    // 10. LocalToParent runs the same steps backwards.
    EXPECT_EQ(w->ScreenToLocal(CPoint(120, 70)), CPoint(10, 10));
    EXPECT_EQ(w->LocalToParent(CPoint(10, 10)), CPoint(120, 70));
}

TEST(WidgetTree, ReferenceCountHoldsMoreThan255Handles) {
    auto w = MakeProbe("w", 0, 0, 1, 1);
    std::vector<WidgetHandle> handles(300, WidgetHandle(w.get()));
    // The 300 handles in the vector and w itself make 301; a count kept in one byte would have
    // wrapped to 45.
    EXPECT_EQ(w->GetRefCount(), 301u);
    handles.clear();
    EXPECT_EQ(w->GetRefCount(), 1u) << "the object lives while a handle holds it";
}

TEST(WidgetTree, FocusIsClearedWhenTheWidgetOrAnAncestorIsDetached) {
    auto win = MakeWindow("win", 100, 100);
    auto panel = MakeProbe("panel", 0, 0, 50, 50);
    auto field = MakeProbe("field", 0, 0, 10, 10);
    panel->AddChild(field);
    win->AddChild(panel);
    // The focus is asked for after both AddChild calls, since the request has to climb from the
    // field through the panel to the window that stores it.
    field->SetFocus(field.get());
    EXPECT_EQ(win->GetFocusedWidget(), field.get());
    EXPECT_TRUE(field->IsFocused());
    // The panel is detached, not the focused field, which keeps its place inside the panel. Local
    // handles hold both, so the focus must be cleared by the detaching and not by a destructor.
    win->RemoveChild(panel.get());
    win->UpdateTree();
    EXPECT_EQ(win->GetFocusedWidget(), nullptr) << "the focus must not outlive the detached subtree";
    // The update above may have logged entries; after clearing, an empty log means the key reached
    // no probe.
    Log().clear();
    win->OnKeyDown('A', 0, 0, false);
    EXPECT_TRUE(Log().empty());
}

TEST(WidgetTree, NamedEventsClimbToTheWindowAndFindChildSearchesSubtrees) {
    auto win = MakeWindow("win", 100, 100);
    auto panel = MakeProbe("panel", 0, 0, 50, 50);
    auto button = MakeProbe("ok_button", 0, 0, 10, 10);
    panel->AddChild(button);
    win->AddChild(panel);
    button->OnEvent("pressed", button.get());
    EXPECT_EQ(win->events, (std::vector<std::string>{"ok_button:pressed"}));
    // With false the search covers direct children only, and the button sits one level lower,
    // inside the panel.
    EXPECT_FALSE(win->FindChild(CFixedString("ok_button"), false));
    EXPECT_EQ(win->FindChild(CFixedString("ok_button"), true).get(), button.get());
    EXPECT_EQ(kw::gui::FindEnclosingWindow(button.get()), win.get());
}

}  // namespace
