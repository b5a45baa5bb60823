// The widget kinds: button (strip cutting, masks, state machine, disabling,
// tile steps, alpha hit test), label (justification, font scale, texts),
// check box (arrangement, toggling, fade, gray look) and image fitting.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "core/StringTable.h"
#include "graphics/DrawableImage.h"
#include "graphics/ImageDeclaration.h"
#include "graphics/TexturesAlpha.h"
#include "gui/ButtonWidget.h"
#include "gui/CheckboxWidget.h"
#include "gui/CursorManager.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetFactory.h"

using namespace guitest;
using kw::graphics::CDrawableImage;
using kw::graphics::CImageInstance;
using kw::graphics::UVRect;
using kw::gui::CButtonWidget;

namespace {

// Drives button, label, check box and image widgets without a window system or textures: images
// are built on a null texture, so just sizes, positions, states and events are checked. Mouse
// input goes in two passes, false then true, because the widgets act on a hit in the first and
// notice a miss in the second. What a widget sends ends up in the events list of its window as
// "name:event", which the tests compare in order. Layout is read from XML that this helper parses;
// the returned document owns the nodes, so it must outlive the references taken from it.
// Value-driven rules are kept in tables, up to the full transition table of the button at the end.
std::unique_ptr<kw::core::CSettings> Parse(const std::string& xml) {
    auto doc = std::make_unique<kw::core::CSettings>();
    EXPECT_TRUE(doc->ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    return doc;
}

// A 4-frame strip 800 x 48 (frames 200 x 48), without a texture.
class ButtonTest : public ::testing::Test {
protected:
    // The cursor manager is a single shared object, so a hand cursor left by an earlier test would
    // spoil the cursor checks; it is put back to the pointer last.
    void SetUp() override {
        Log().clear();
        win = MakeWindow("win", 1024, 768);
        button = new CButtonWidget(CImageInstance(&strip), nullptr, CFixedString("play"), 0, 0);
        win->AddChild(button);
        kw::gui::CCursorManager::Instance().SetCursor(kw::gui::CCursorManager::kPointer);
    }
    // Sends one move in both passes. A button becomes "over" in the first pass on a hit, but
    // "lost_over" comes from the second pass on a miss, so one pass alone could not show leaving.
    void Move(int x, int y) {
        win->OnMouseMove(CPoint(x, y), 0, false);
        win->OnMouseMove(CPoint(x, y), 0, true);
    }
    // The press takes effect in the first pass; the second leaves a button as it is. The parameter
    // b is the mouse button index, 0 unless a test asks for another.
    void Down(int x, int y, int b = 0) {
        win->OnMouseDown(CPoint(x, y), b, 0, false);
        win->OnMouseDown(CPoint(x, y), b, 0, true);
    }
    // Both passes matter here: a release on the button is taken in the first, a release elsewhere
    // resets the pressed state in the second.
    void Up(int x, int y, int b = 0) {
        win->OnMouseUp(CPoint(x, y), b, 0, false);
        win->OnMouseUp(CPoint(x, y), b, 0, true);
    }
    // Declared before the window and the button, so it is destroyed after them and the image
    // outlives the widgets drawn from it.
    CDrawableImage strip{nullptr, 800, 48, {UVRect{0, 0, 1, 1}}};
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CButtonWidget> button;
};

// With the default mask the 800 wide strip gives frames of 800 / 4 = 200, starting at x 0, 200,
// 400 and 600 in state order.
TEST_F(ButtonTest, StripIsCutIntoFourFramesAndTheButtonTakesOneFrameSize) {
    EXPECT_EQ(button->GetSize(), kw::core::CVector2(200, 48));
    EXPECT_EQ(button->GetPreferredSize(), kw::core::CVector2(200, 48));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(button->GetStateImage(k)->GetImage().GetSourceRect().X, 200 * k) << k;
    EXPECT_EQ(button->GetEventMask() & CButtonWidget::kOwnEventMask, CButtonWidget::kOwnEventMask);
}

// One mask and what must come of it: the mask the button reports afterwards and the source x of
// the frame for the four states. A state whose letter is missing shows the first frame.
struct MaskRow {
    const char* mask;
    const char* used;
    std::vector<int> frameX;  // normal, over, pressed, disabled
};

class ButtonMasks : public ButtonTest, public ::testing::WithParamInterface<MaskRow> {};

// The 200 wide strip is divided by the number of letters in the mask. With "no" the frames are 100
// wide: normal takes x 0, over takes x 100, and pressed and disabled fall back to x 0.
TEST_P(ButtonMasks, StatesMaskChoosesTheFrames) {
    CDrawableImage image(nullptr, 200, 48, {UVRect{0, 0, 1, 1}});
    boost::intrusive_ptr<CButtonWidget> b(new CButtonWidget(CImageInstance(), nullptr, CFixedString(), 0, 0));
    // Must come before BuildStateImages, since the number of letters decides how wide the frames
    // are cut.
    b->SetStatesMask(GetParam().mask);
    EXPECT_STREQ(b->GetStatesMask(), GetParam().used);
    ASSERT_TRUE(b->BuildStateImages(CImageInstance(&image)));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b->GetStateImage(k)->GetImage().GetSourceRect().X, GetParam().frameX[k]) << k;
        EXPECT_EQ(b->GetStateImage(k)->GetImage().GetSourceRect().W, 200 / b->GetStateCount()) << k;
    }
    EXPECT_FLOAT_EQ(b->GetPreferredSize().X, 200.0f / static_cast<float>(b->GetStateCount()));
}

// "nd" shows that frames are packed in mask order, not at fixed places: disabled is the second of
// two frames and starts at 100, not 150. The empty mask and "xyz" name no known look, so both are
// read as "nopd".
INSTANTIATE_TEST_SUITE_P(Table, ButtonMasks,
                         ::testing::Values(MaskRow{"nopd", "nopd", {0, 50, 100, 150}}, MaskRow{"no", "no", {0, 100, 0, 0}},
                                           MaskRow{"nd", "nd", {0, 0, 0, 100}}, MaskRow{"", "nopd", {0, 50, 100, 150}},
                                           MaskRow{"xyz", "nopd", {0, 50, 100, 150}}));

// The template names a mask but no image. Loading must then leave the state images null instead of
// cutting frames from nothing.
TEST_F(ButtonTest, TemplateWithoutADeclaredImageGivesNoLooks) {
    CDrawableImage image(nullptr, 200, 48, {UVRect{0, 0, 1, 1}});
    kw::core::CSettings templates;
    ASSERT_TRUE(templates.ParseXmlString(
        "<?xml version=\"1.0\"?>\n<GUITemplates><button_template id='two' states_mask='no'/></GUITemplates>"));
    boost::intrusive_ptr<CButtonWidget> b(new CButtonWidget(CImageInstance(), nullptr, CFixedString(), 0, 0));
    b->SetStatesMask("no");
    // A mask is applied before the strip is cut: rebuild through loading.
    auto node = Parse("<button_widget button_template='two'/>");
    // The first argument is the widget's own node, the second the group in which its
    // button_template id is looked up.
    b->LoadFromSettings(*node->GetChild(CFixedString("button_widget")),
                        *templates.GetChild(CFixedString("GUITemplates")));
    EXPECT_STREQ(b->GetStatesMask(), "no");
    EXPECT_FALSE(b->GetStateImage(0)) << "no image named in the template: no looks";
}

// The look count divides the strip width, so a mask that yields no looks must never leave it at
// zero.
TEST_F(ButtonTest, MaskWithoutAnyLookIsReadAsAllFourInsteadOfDividingByZero) {
    button->SetStatesMask("");
    EXPECT_STREQ(button->GetStatesMask(), "nopd");
    EXPECT_EQ(button->GetStateCount(), 4);
}

// Follows one click that wanders off and back: over, pressed, still pressed outside, then over
// again on release. Neither the way out nor the way back adds an event, so the list holds just the
// first hover and the click.
TEST_F(ButtonTest, PressLeaveReturnReleaseSendsExactlyOnePressed) {
    Move(10, 10);
    EXPECT_EQ(button->GetState(), CButtonWidget::kOver);
    EXPECT_EQ(kw::gui::CCursorManager::Instance().GetCursor(), kw::gui::CCursorManager::kHand);
    Down(10, 10);
    EXPECT_EQ(button->GetState(), CButtonWidget::kPressed);
    Move(500, 500);
    EXPECT_EQ(button->GetState(), CButtonWidget::kPressed) << "leaving keeps the press";
    Move(20, 20);
    Up(20, 20);
    EXPECT_EQ(button->GetState(), CButtonWidget::kOver);
    EXPECT_EQ(win->events, (std::vector<std::string>{"play:overed", "play:pressed"}))
        << "leaving while pressed is no lost_over";
}

// A press is completed by where the release happens: at (600, 600) the button falls back to normal
// and tells nobody.
TEST_F(ButtonTest, ReleaseOutsideSendsNothingAndRightButtonPressesToo) {
    Move(10, 10);
    Down(10, 10);
    Up(600, 600);
    EXPECT_EQ(button->GetState(), CButtonWidget::kNormal);
    // Drops the "play:overed" of the first move. The second press then starts from normal without
    // a move before it, so "play:pressed" stands alone.
    win->events.clear();
    Down(10, 10, 1);
    Up(10, 10, 1);
    EXPECT_EQ(win->events, (std::vector<std::string>{"play:pressed"}));
}

// The double click event stands in for the second mouse down. It has to put the button into the
// pressed state, or the release after it would find nothing to complete and the count would stay
// at 1.
TEST_F(ButtonTest, DoubleClickIsASecondPress) {
    Down(10, 10);
    Up(10, 10);
    win->OnMouseDoubleClick(CPoint(10, 10), 0, false);
    win->OnMouseDoubleClick(CPoint(10, 10), 0, true);
    Up(10, 10);
    int pressed = 0;
    // The comparison adds 1 for a match and 0 otherwise, so hover events in the list do not
    // disturb the count.
    for (const std::string& e : win->events) pressed += e == "play:pressed";
    EXPECT_EQ(pressed, 2);
}

// Disabling must win over all input, and enabling must bring back a button that works as before,
// not one stuck in the look it had while disabled.
TEST_F(ButtonTest, DisabledButtonSendsNothingSetsNoCursorAndRestoresItsLookWhenEnabled) {
    button->SetDisabled(true);
    EXPECT_EQ(button->GetState(), CButtonWidget::kDisabled);
    EXPECT_FALSE(button->GetStateImage(CButtonWidget::kDisabled)->IsHidden());
    EXPECT_TRUE(button->GetStateImage(CButtonWidget::kNormal)->IsHidden());
    Move(10, 10);
    Down(10, 10);
    Up(10, 10);
    EXPECT_TRUE(win->events.empty());
    // Still the pointer that SetUp chose; on an enabled button the same move would have set the
    // hand.
    EXPECT_EQ(kw::gui::CCursorManager::Instance().GetCursor(), kw::gui::CCursorManager::kPointer);
    button->SetDisabled(false);
    EXPECT_EQ(button->GetState(), CButtonWidget::kNormal);
    EXPECT_FALSE(button->GetStateImage(CButtonWidget::kNormal)->IsHidden());
    // Normal and over are both unhidden when enabled, because the change between them is made by
    // alpha and not by hiding one of them.
    EXPECT_FALSE(button->GetStateImage(CButtonWidget::kOver)->IsHidden());
    EXPECT_TRUE(button->GetStateImage(CButtonWidget::kDisabled)->IsHidden());
    Move(10, 10);
    EXPECT_EQ(win->events, (std::vector<std::string>{"play:overed"}));
}

// Normal and over lie on top of each other and are faded against each other. With no fade time a
// single Update must bring both alphas to their ends, 0 and 255, in either direction.
TEST_F(ButtonTest, ZeroFadeTimeSwitchesTheLookInTheSameFrame) {
    Move(10, 10);  // direction -1: toward the back look (over)
    // The move just sets the direction of the fade; the alphas are checked after Update has
    // applied it.
    button->Update();
    EXPECT_EQ(button->GetStateImage(CButtonWidget::kNormal)->GetColor().A, 0);
    EXPECT_EQ(button->GetStateImage(CButtonWidget::kOver)->GetColor().A, 255);
    Move(700, 700);
    button->Update();
    EXPECT_EQ(button->GetStateImage(CButtonWidget::kNormal)->GetColor().A, 255);
    EXPECT_EQ(button->GetStateImage(CButtonWidget::kOver)->GetColor().A, 0);
}

// Widths allowed by a step of 8 lie 8 apart, here 44 and 52. The requested 45 goes up to 52 rather
// than down, so nothing gets cut off, while a step of 0 leaves the height at 20.
TEST_F(ButtonTest, TileStepsRoundTheInnerSizeUp) {
    CDrawableImage small(nullptr, 30, 30, {UVRect{0, 0, 1, 1}});
    boost::intrusive_ptr<CButtonWidget> b(new CButtonWidget(CImageInstance(&small), nullptr, CFixedString(), 0, 0));
    b->SetTileSteps(8, 0);
    b->SetSize(45, 20);
    EXPECT_EQ(b->GetSize(), kw::core::CVector2(52, 20));
}

// The mask covers the whole strip, but a hit is tested in one frame. The point is therefore scaled
// from the drawn size (400 x 96) to the frame size (200 x 48), which halves both coordinates here.
TEST_F(ButtonTest, AlphaHitTestScalesThePointIntoTheFrame) {
    // The top left quarter of every frame is opaque.
    kw::graphics::CTexturesAlpha::MaskSource mask;
    // This name is the link between mask and image: the strip's declaration gets the same one
    // further down.
    mask.name = "alpha_strip";
    mask.width = 800;
    mask.height = 48;
    // One entry per pixel, row by row, so pixel (x, y) is at y * 800 + x.
    mask.opaque.resize(800 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 800; ++x) mask.opaque[y * 800 + x] = (x % 200) < 100 && y < 24;
    std::string file;
    // The mask goes through the written file format and back through the loader, so the hit test
    // runs on data as it would be loaded.
    ASSERT_TRUE(kw::graphics::CTexturesAlpha::Write({mask}, file));
    kw::graphics::CTexturesAlpha& masks = kw::graphics::CTexturesAlpha::Instance();
    ASSERT_TRUE(masks.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    // The strip was built directly from a size and has no declared name of its own, so the name is
    // written into its declaration, past the const of the getter.
    const_cast<kw::graphics::ImageDeclaration*>(strip.GetDeclaration())->name = "alpha_strip";
    button->SetUseAlpha(true);
    button->SetSize(400, 96);  // drawn twice the frame size
    EXPECT_TRUE(button->HitTest(CPoint(150, 40))) << "frame (75, 20): opaque, though (150, 40) and its halves are not";
    EXPECT_FALSE(button->HitTest(CPoint(250, 20))) << "frame (125, 10): transparent, though image (250, 20) is opaque";
    // One pixel right of the 400 wide button. Scaled without a bounds check it would land at image
    // column 200, the opaque start of the second frame, and count as a hit.
    EXPECT_FALSE(button->HitTest(CPoint(401, 10)));
    // The masks are shared by the whole process, so they are released before other tests run.
    masks.Free();
}

// Template and node are read together: the caption comes from the template's label_template, the
// text, id and disabled state from the node. Where both give use_alpha, the node's false replaces
// the template's true.
TEST(ButtonLoad, TemplateKeysCaptionDisabledAndNodeUseAlpha) {
    kw::gui::RegisterStandardWidgets();
    auto templates = Parse(R"(<GUITemplates>
        <button_template id="b" image="undeclared" label_template="l" use_alpha="true" color_disabled="#255 10 20 30"/>
        <label_template id="l"/></GUITemplates>)");
    auto node = Parse(R"(<button_widget id="ok_button" button_template="b" text="$$5" disabled="true" use_alpha="false"/>)");
    boost::intrusive_ptr<CButtonWidget> b(new CButtonWidget(CImageInstance(), nullptr, CFixedString(), 0, 0));
    b->LoadFromSettings(*node->GetChild(CFixedString("button_widget")),
                        *templates->GetChild(CFixedString("GUITemplates")));
    EXPECT_STREQ(b->GetName().c_str(), "ok_button");
    ASSERT_TRUE(b->GetCaption());
    // In a text "$$" stands for one plain dollar sign, so "$$5" is not taken as a reference to
    // string 5.
    EXPECT_EQ(b->GetText(), u"$5");
    EXPECT_EQ(b->GetState(), CButtonWidget::kDisabled);
    EXPECT_FALSE(b->GetUseAlpha()) << "the node wins";
    // The color_disabled numbers start with alpha, so red is the second one, 10. It is on the
    // caption because the node loads the button disabled.
    EXPECT_EQ(b->GetCaption()->GetColor().R, 10);
}

// Label.

struct JustRow {
    // The justification attribute as written in the layout.
    const char* text;
    // The expected bits, horizontal and vertical alignment combined.
    uint32_t flags;
};

class LabelJustification : public ::testing::TestWithParam<JustRow> {};

// The templates document stays empty, since the node names no template and the words alone must
// give the flags.
TEST_P(LabelJustification, WordsGiveTheAlignmentBits) {
    auto node = Parse(std::string("<label_widget justification='") + GetParam().text + "'/>");
    kw::core::CSettings templates;
    boost::intrusive_ptr<kw::gui::CLabelWidget> l(new kw::gui::CLabelWidget());
    l->LoadFromSettings(*node->GetChild(CFixedString("label_widget")), templates);
    EXPECT_EQ(l->GetTextFlags(), GetParam().flags) << GetParam().text;
}

// "left" is 0x20 and "top" 0x100, together 0x120. "center" alone sets both axes, 0x40 and 0x200,
// but next to "left" it adds just the vertical 0x200, giving 0x220. No words give no bits.
INSTANTIATE_TEST_SUITE_P(Table, LabelJustification,
                         ::testing::Values(JustRow{"right bottom", 0x480}, JustRow{"center", 0x240},
                                           JustRow{"left center", 0x220}, JustRow{"top", 0x100},
                                           JustRow{"left top", 0x120}, JustRow{"", 0}));

// The attribute text and the scale the label must end up with; 1 is the scale of a label that was
// given none.
struct ScaleRow {
    const char* value;
    float want;
};

class LabelFontScale : public ::testing::TestWithParam<ScaleRow> {};

// The accepted range is 0.1 to 100. Values that are no usable scale leave the label at 1 instead
// of being clamped.
TEST_P(LabelFontScale, ScaleIsClampedAndTinyValuesIgnored) {
    auto node = Parse(std::string("<label_widget label_font_scale='") + GetParam().value + "'/>");
    kw::core::CSettings templates;
    boost::intrusive_ptr<kw::gui::CLabelWidget> l(new kw::gui::CLabelWidget());
    l->LoadFromSettings(*node->GetChild(CFixedString("label_widget")), templates);
    EXPECT_FLOAT_EQ(l->GetFontScale(), GetParam().want);
}

// "0", "-3" and "big" are ignored and keep 1, while "0.05" is positive and is raised to 0.1, and
// "500" is cut to 100.
INSTANTIATE_TEST_SUITE_P(Table, LabelFontScale,
                         ::testing::Values(ScaleRow{"0", 1}, ScaleRow{"-3", 1}, ScaleRow{"500", 100},
                                           ScaleRow{"0.05", 0.1f}, ScaleRow{"2", 2}, ScaleRow{"big", 1}));

// Text is laid out in unscaled units and enlarged by the transform, so the rectangle is the size
// divided by the scale: 200 / 2 = 100 and 40 / 2 = 20. Without a font there is nothing to measure
// and the preferred size is zero.
TEST(Label, TextRectIsUnscaledAndAMissingFontPrefersNothing) {
    boost::intrusive_ptr<kw::gui::CLabelWidget> l(new kw::gui::CLabelWidget());
    l->SetFontScale(2);
    l->SetSize(200, 40);
    EXPECT_EQ(l->GetTextRect(), kw::core::CRect(0, 0, 100, 20));
    l->Update();
    EXPECT_FLOAT_EQ(l->GetTransform()[0], 2) << "drawn scaled by the font scale";
    EXPECT_EQ(l->GetPreferredSize(), kw::core::CVector2(0, 0));
}

TEST(Label, LayoutTextsAreUtf8) {
    // The literal is split after \x9F because a hex escape takes all hex digits that follow, and
    // the "e" would become part of it.
    auto node = Parse("<label_widget text='Gr\xC3\xBC\xC3\x9F""e \xD0\x9C\xD0\xB8\xD1\x80'/>");
    kw::core::CSettings templates;
    boost::intrusive_ptr<kw::gui::CLabelWidget> l(new kw::gui::CLabelWidget());
    l->LoadFromSettings(*node->GetChild(CFixedString("label_widget")), templates);
    EXPECT_EQ(l->GetText(), u"Gr\u00fc\u00dfe \u041c\u0438\u0440");
}

// A text as it is set and as the label must show it.
struct DollarRow {
    const char16_t* source;
    const char16_t* shown;
};

class LabelDollar : public ::testing::TestWithParam<DollarRow> {};

// The expansion happens in SetText, so GetText already returns the shown form.
TEST_P(LabelDollar, TextsExpandStringTableReferences) {
    boost::intrusive_ptr<kw::gui::CLabelWidget> l(new kw::gui::CLabelWidget());
    l->SetText(GetParam().source);
    EXPECT_EQ(l->GetText(), GetParam().shown);
}

// A dollar sign counts as a reference when digits follow it. Before a space or at the end of the
// text it stays as it is, and a number that the string table lacks gives a visible message instead
// of an empty label.
INSTANTIATE_TEST_SUITE_P(Table, LabelDollar,
                         ::testing::Values(DollarRow{u"$$", u"$"}, DollarRow{u"5$ off", u"5$ off"},
                                           DollarRow{u"100$$", u"100$"}, DollarRow{u"cost: $", u"cost: $"},
                                           DollarRow{u"$7", u"! string 7 is not found !"}));

// Check box.

class CheckboxTest : public ::testing::Test {
protected:
    // The caption text is empty, so it adds no width and the positions checked below come from the
    // two images and the indent alone.
    void SetUp() override {
        win = MakeWindow("win", 500, 500);
        box = new kw::gui::CCheckboxWidget(CImageInstance(&boxImage), CImageInstance(&checkImage), nullptr, u"",
                                           CFixedString("music"), 0, 0);
        win->AddChild(box);
    }
    CDrawableImage boxImage{nullptr, 20, 20, {UVRect{0, 0, 1, 1}}};
    // Smaller than the box by 4 and 6 pixels, which makes the centring of the mark visible in both
    // directions.
    CDrawableImage checkImage{nullptr, 16, 14, {UVRect{0, 0, 1, 1}}};
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> box;
};

// The mark is centred on the box: (20 - 16) / 2 = 2 and (20 - 14) / 2 = 3. With the text on the
// right the caption starts at 20 + 6 = 26.
TEST_F(CheckboxTest, ArrangesBoxCheckAndCaptionByTheTextLocation) {
    box->SetIndent(6);
    EXPECT_EQ(box->GetBoxImage()->GetPosition(), kw::core::CVector2(0, 0));
    EXPECT_EQ(box->GetCheckImage()->GetPosition(), kw::core::CVector2(2, 3));
    EXPECT_EQ(box->GetCaption()->GetPosition(), kw::core::CVector2(26, 0));
    EXPECT_EQ(box->GetSize(), kw::core::CVector2(26, 20));
    // Location 0 puts the caption first. It is empty, so the box follows at 0 + 6 and the mark
    // keeps its offset of 2 from the box, at 8.
    box->SetTextLocation(0);
    EXPECT_EQ(box->GetCaption()->GetPosition(), kw::core::CVector2(0, 0));
    EXPECT_EQ(box->GetBoxImage()->GetPosition(), kw::core::CVector2(6, 0));
    EXPECT_EQ(box->GetCheckImage()->GetPosition(), kw::core::CVector2(8, 3));
    // A location other than 0 or 1 is refused and the current one stays.
    box->SetTextLocation(2);
    EXPECT_EQ(box->GetTextLocation(), 0);
}

// Unlike a button, a check box changes on the press itself; no release is sent in this test.
TEST_F(CheckboxTest, PressWithAnyButtonTogglesAndTells) {
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(box->GetCheckImage()->IsHidden());
    win->OnMouseDown(CPoint(5, 5), 1, 0, false);
    win->OnMouseDown(CPoint(5, 5), 1, 0, true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_FALSE(box->GetCheckImage()->IsHidden());
    // The second argument says whether the window is told. The list must still hold just the event
    // from the mouse press.
    box->SetChecked(false, false);
    EXPECT_EQ(win->events, (std::vector<std::string>{"music:check_changed"})) << "notify false sends nothing";
    box->AddFlags(kw::gui::kWidgetDisabled);
    win->OnMouseDown(CPoint(5, 5), 0, 0, false);
    EXPECT_FALSE(box->IsChecked()) << "a disabled check box is not reached";
}

// The second move is inside as well and must not repeat "overed". Leaving is noticed in the second
// pass, which is why the last move is sent with true.
TEST_F(CheckboxTest, HoverSendsOveredOnceAndLostOverOnLeaving) {
    win->OnMouseMove(CPoint(5, 5), 0, false);
    win->OnMouseMove(CPoint(5, 5), 0, true);
    win->OnMouseMove(CPoint(6, 6), 0, false);
    win->OnMouseMove(CPoint(300, 300), 0, true);
    EXPECT_EQ(win->events, (std::vector<std::string>{"music:overed", "music:lost_over"}));
}

// The mark's alpha follows its timer: at 125 of 250 ms it is 255 * 125 / 250 = 127.5, cut to 127.
TEST_F(CheckboxTest, CheckTimeFadesTheMarkFromWhereItStands) {
    box->SetCheckTime(250);
    box->GetCheckTimer()->SetPaused(false);
    box->SetChecked(true, false);
    // The time is set by hand, so the test does not depend on how long it really takes.
    box->GetCheckTimer()->SetTime(125);
    box->Update();
    EXPECT_EQ(box->GetCheckImage()->GetColor().A, 127);
    box->SetChecked(false, false);
    EXPECT_LT(box->GetCheckTimer()->GetSpeed(), 0) << "fades out from the alpha it reached";
    // A time past the end is held at 250 even though the timer now runs backwards, so the mark
    // stands at full alpha after the update.
    box->GetCheckTimer()->SetTime(400);
    box->Update();
    EXPECT_EQ(box->GetCheckImage()->GetColor().A, 255);
    EXPECT_EQ(box->GetCheckTimer()->GetTime(), 250);
}

// The word is compared with its case, so "Left" is unknown and the caption stays on the right,
// location 1.
TEST(CheckboxLoad, TextLocationWordsAreExactAndGrayImagesWithoutPicturesNeverReplace) {
    auto templates = Parse(R"(<GUITemplates>
        <checkbox_template id="c" text_loc="Left" indent="4" gray_box_image="undeclared"/></GUITemplates>)");
    auto node = Parse(R"(<checkbox_widget id="full" checkbox_template="c" checked="true"/>)");
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> c(new kw::gui::CCheckboxWidget(
        CImageInstance(), CImageInstance(), nullptr, u"", CFixedString(), 0, 0));
    auto win = MakeWindow("w", 100, 100);
    // The window must be the parent before loading, because the checked attribute sends its event
    // during the load. The name is still empty then, hence ":check_changed".
    win->AddChild(c);
    c->LoadFromSettings(*node->GetChild(CFixedString("checkbox_widget")),
                        *templates->GetChild(CFixedString("GUITemplates")));
    EXPECT_EQ(c->GetTextLocation(), 1) << "\"Left\" is not \"left\"";
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(win->events, (std::vector<std::string>{":check_changed"})) << "sent before the id is read";
    EXPECT_EQ(c->GetChildren().size(), 5u);
}

// Image widget.

struct FitRow {
    // How the image is fitted: 0 stretches it over the widget, 1 scales it in proportion, 2 does
    // so but just to shrink, 3 centres it at its own size.
    int mode;
    int iw, ih;
    // Where the image must lie inside the 100 x 100 widget, as x, y, width, height.
    kw::core::CRectF want;
};

class ImageFit : public ::testing::TestWithParam<FitRow> {};

TEST_P(ImageFit, FitModePlacesTheImage) {
    CDrawableImage image(nullptr, GetParam().iw, GetParam().ih, {UVRect{0, 0, 1, 1}});
    boost::intrusive_ptr<kw::gui::CImageWidget> w(
        new kw::gui::CImageWidget(CImageInstance(&image), CFixedString(), 0, 0));
    w->SetFitMode(GetParam().mode);
    w->SetSize(100, 100);
    EXPECT_EQ(w->GetImage().GetRect(), GetParam().want);
    EXPECT_TRUE(w->IsDisabled()) << "an image takes no input";
}

// 200 x 100 is halved to 100 x 50 and centred at y (100 - 50) / 2 = 25. Mode 2 does not enlarge 50
// x 20 but centres it at (25, 40).
INSTANTIATE_TEST_SUITE_P(Table, ImageFit,
                         ::testing::Values(FitRow{1, 200, 100, {0, 25, 100, 50}}, FitRow{2, 200, 100, {0, 25, 100, 50}},
                                           FitRow{2, 50, 20, {25, 40, 50, 20}}, FitRow{0, 50, 20, {0, 0, 100, 100}},
                                           FitRow{3, 50, 20, {25, 40, 50, 20}}));

}  // namespace

namespace {

// Button transitions: state x event x phase x hit -> state, events, hand cursor, result.
enum class Ev { Move, Down, Up, Double };

struct ButtonRow {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int from;
    Ev event;
    // The input pass: false for the first, true for the second.
    bool phase;
    bool hit;
    int to;
    std::vector<std::string> events;
    // Whether the event leaves the hand cursor set; the pointer is set just before it.
    bool hand;
    // What the handler returns for this one call.
    bool result;
};

class ButtonTransitions : public ::testing::TestWithParam<ButtonRow> {};

// Calls the button's handlers directly, one pass at a time, where the tests above always go
// through the window. So the part of a single pass in a transition becomes visible.
TEST_P(ButtonTransitions, StateEventPhaseAndHitGiveTheNextState) {
    const ButtonRow& row = GetParam();
    CDrawableImage strip(nullptr, 800, 48, {UVRect{0, 0, 1, 1}});
    auto win = MakeWindow("win", 1024, 768);
    boost::intrusive_ptr<CButtonWidget> b(new CButtonWidget(CImageInstance(&strip), nullptr, CFixedString("b"), 0, 0));
    win->AddChild(b);
    const CPoint in(10, 10), out(500, 500);
    // The starting state is reached through real input, so the button's inner state fits it. That
    // leaves traces, which are removed below before the event under test.
    if (row.from == CButtonWidget::kOver) b->OnMouseMove(in, 0, false);
    if (row.from == CButtonWidget::kPressed) b->OnMouseDown(in, 0, 0, false);
    if (row.from == CButtonWidget::kDisabled) b->SetDisabled(true);
    // Stops here if the start was not reached; the row would otherwise test another transition
    // than it names.
    ASSERT_EQ(b->GetState(), row.from);
    win->events.clear();
    kw::gui::CCursorManager::Instance().SetCursor(kw::gui::CCursorManager::kPointer);
    const CPoint p = row.hit ? in : out;
    bool result = false;
    switch (row.event) {
    case Ev::Move: result = b->OnMouseMove(p, 0, row.phase); break;
    // Presses with button 2, so the table also shows that any mouse button works, not just the
    // left one.
    case Ev::Down: result = b->OnMouseDown(p, 2, 0, row.phase); break;
    case Ev::Up: result = b->OnMouseUp(p, 0, 0, row.phase); break;
    case Ev::Double: result = b->OnMouseDoubleClick(p, 0, row.phase); break;
    }
    EXPECT_EQ(b->GetState(), row.to);
    std::vector<std::string> want;
    for (const std::string& e : row.events) want.push_back("b:" + e);
    EXPECT_EQ(win->events, want);
    EXPECT_EQ(kw::gui::CCursorManager::Instance().GetCursor() == kw::gui::CCursorManager::kHand, row.hand);
    EXPECT_EQ(result, row.result);
}

// Short names for the states, to keep one transition on one line of the table.
constexpr int N = CButtonWidget::kNormal, O = CButtonWidget::kOver, P = CButtonWidget::kPressed,
              D = CButtonWidget::kDisabled;

// A release on the pressed button sends "pressed" in either pass, but just the first returns true.
// A release outside resets to normal without "lost_over", even from over. Returning to a pressed
// button sets the hand again but sends no event.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonTransitions,
    ::testing::Values(ButtonRow{"normal_move0_hit", N, Ev::Move, false, true, O, {"overed"}, true, true},
                      ButtonRow{"normal_move1_hit", N, Ev::Move, true, true, O, {"overed"}, true, true},
                      ButtonRow{"normal_move1_miss", N, Ev::Move, true, false, N, {}, false, false},
                      ButtonRow{"over_move0_hit", O, Ev::Move, false, true, O, {}, true, true},
                      ButtonRow{"over_move1_miss", O, Ev::Move, true, false, N, {"lost_over"}, false, false},
                      ButtonRow{"pressed_move1_miss", P, Ev::Move, true, false, P, {}, false, false},
                      ButtonRow{"pressed_move0_hit", P, Ev::Move, false, true, P, {}, true, true},
                      ButtonRow{"disabled_move0_hit", D, Ev::Move, false, true, D, {}, false, false},
                      ButtonRow{"normal_down0_middle", N, Ev::Down, false, true, P, {}, false, true},
                      ButtonRow{"normal_down1", N, Ev::Down, true, true, N, {}, false, false},
                      ButtonRow{"disabled_down0", D, Ev::Down, false, true, D, {}, false, false},
                      ButtonRow{"pressed_up0_hit", P, Ev::Up, false, true, O, {"pressed"}, false, true},
                      ButtonRow{"pressed_up1_hit", P, Ev::Up, true, true, O, {"pressed"}, false, false},
                      ButtonRow{"pressed_up1_miss", P, Ev::Up, true, false, N, {}, false, false},
                      ButtonRow{"over_up0_hit", O, Ev::Up, false, true, O, {}, false, true},
                      ButtonRow{"over_up1_miss", O, Ev::Up, true, false, N, {}, false, false},
                      ButtonRow{"disabled_up0_hit", D, Ev::Up, false, true, D, {}, false, false},
                      ButtonRow{"over_double0", O, Ev::Double, false, true, P, {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
