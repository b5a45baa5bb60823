// The say bubble's two layouts measured with the demo pack's font and
// frames (the top line and the speech bubble, their widths, wrapping and
// placement), and the object tooltip's text from the hovered object's hint.

#include "../quest/ScriptTestSupport.h"

#include "../graphics/DemoPackSupport.h"
#include "game/window/SayBubble.h"
#include "quest/SceneView.h"

namespace {

using game::CObjectTooltip;
using game::CSayBubble;
using kw::core::CRect;

// Measures CSayBubble's rectangles and reads CObjectTooltip's text, using real pictures and a real
// font because the expected places depend on their sizes. PackReady opens the pack on first use,
// and both fixtures ask it in SetUp and skip their tests when it fails. Bubble tests set a text
// and then compare the text, frame and arrow rectangles with each other. The tooltip test runs a
// small scripted level and feeds it objects, first directly and then through a scene view.
kw::platform::CSteppedClock* g_Clock = nullptr;

// The pack is opened once for the whole program.
bool PackReady() {
    // A static local is set once, so a failure is remembered too and later tests skip without
    // trying again. The && order matters: picture and font are looked up only after the pack has
    // opened.
    static const bool ready = kw::graphics::test::OpenDemoPack(g_Clock) &&
                              kw::graphics::CTextureManager::Instance().GetImage("windows_bubblehelp_arrow") &&
                              kw::core::CFontManager::Instance().FindFont("font_24");
    return ready;
}

// Words(3) gives "word word word". The spaces let the text wrap, and n words make 5n - 1
// characters.
std::u16string Words(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += i ? u" word" : u"word";
    return text;
}

class SayBubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PackReady()) GTEST_SKIP() << "game.pack with the bubble pictures not built (build the demo_data target)";
    }
    // The picture must be in the pack, since the result of GetImage is used without a check.
    static int Height(const char* image) { return kw::graphics::CTextureManager::Instance().GetImage(image)->GetHeight(); }
};

TEST_F(SayBubbleTest, TopLineSitsCentredInAFrameOfItsPicturesHeightAndWrapsAt700) {
    CSayBubble bubble;
    bubble.SetText(u"The gate is locked.");
    ASSERT_TRUE(bubble.HasText());
    EXPECT_FALSE(bubble.IsBubbleForm());
    const CRect text = bubble.GetTextRect();
    EXPECT_EQ(text.X, (1024 - 700) / 2);
    EXPECT_EQ(text.Y, 2);
    EXPECT_EQ(text.Width, 700);
    EXPECT_GT(text.Height, 0);
    EXPECT_LT(text.Height, 40) << "one line";
    const int frameHeight = Height("windows_window_replica");
    // The frame keeps its picture's height and is placed by its bottom, 37 pixels below the text.
    // Its width of 790 is the 700 of text plus 45 on both sides, so X is 162 - 45 = 117.
    EXPECT_EQ(bubble.GetFrameRect(), CRect(text.X - 45, 2 + text.Height + 37 - frameHeight, 790, frameHeight));

    const int oneLine = text.Height;
    bubble.SetText(Words(60));
    EXPECT_GT(bubble.GetTextRect().Height, 2 * oneLine) << "wrapped at 700";
    EXPECT_EQ(bubble.GetFrameRect().Height, frameHeight);
    // A taller text does not stretch the frame: the whole frame moves down, and its bottom stays
    // 37 pixels under the last line.
    EXPECT_EQ(bubble.GetFrameRect().Y + frameHeight, 2 + bubble.GetTextRect().Height + 37);
}

TEST_F(SayBubbleTest, BubbleSitsOnItsArrowAndWidensFor300PixelsOfText) {
    CSayBubble bubble;
    bubble.ShowTextAt(u"Hello", 300, 400);
    ASSERT_TRUE(bubble.IsBubbleForm());
    const auto* arrow = kw::graphics::CTextureManager::Instance().GetImage("windows_bubblehelp_arrow");
    const CRect a = bubble.GetArrowRect();
    EXPECT_EQ(a, CRect(300, 400 - arrow->GetHeight(), arrow->GetWidth(), arrow->GetHeight())) << "lower-left at the point";
    const CRect t = bubble.GetTextRect();
    EXPECT_EQ(t.Width, 300);
    // One short line is lower than the picture, so the text area takes the picture's height less 7
    // pixels at the top and 7 at the bottom.
    EXPECT_EQ(t.Height, Height("windows_bubblehelp") - 14) << "at least the frame picture's inner height";
    EXPECT_EQ(t.X, a.X + 25);
    EXPECT_EQ(t.Y, a.Y - t.Height - 7);
    const CRect f = bubble.GetFrameRect();
    // Frame and arrow share their left edge at 300. The text runs from 325 to 625 and the frame to
    // 650, which leaves 25 pixels on both sides.
    EXPECT_EQ(f, CRect(a.X, t.Y - 7, 350, t.Height + 14));
    EXPECT_EQ(f.Y + f.Height, a.Y) << "the frame's bottom meets the arrow's top";

    // Enough words for 300 pixels of height at width 300.
    int words = 10;
    CSayBubble probe;
    // The word count at which the bubble widens depends on the font, so it is searched for in
    // steps of ten instead of being written down. The limit of 400 words ends the loop if the
    // width never changes.
    for (;; words += 10) {
        probe.ShowTextAt(Words(words), 300, 700);
        if (probe.GetTextRect().Width == 500) break;
        ASSERT_LT(words, 400);
    }
    EXPECT_EQ(probe.GetFrameRect().Width, 550);
    // The step before the one that widened must still be narrow, which places the change between
    // words - 10 and words.
    probe.ShowTextAt(Words(words - 10), 300, 700);
    EXPECT_EQ(probe.GetTextRect().Width, 300) << "just below 300 pixels stays narrow";
    EXPECT_LT(probe.GetTextRect().Height, 300);

    // Near the top the frame runs off the screen: no clamping.
    bubble.ShowTextAt(Words(20), 100, 30);
    EXPECT_LT(bubble.GetFrameRect().Y, 0);
}

TEST_F(SayBubbleTest, ClickClearsTheTextAndPassesOn) {
    CSayBubble bubble;
    bubble.Say(1202);
    // False means the click was not used up, although it cleared the text, so whatever lies below
    // can still act on it.
    EXPECT_FALSE(bubble.OnClick({10, 10}));
    EXPECT_FALSE(bubble.HasText());
    // A text that is too long is cut, not refused: 600 characters leave 511.
    bubble.SetText(std::u16string(600, u'a'));
    EXPECT_EQ(bubble.GetText().size(), 511u) << "the text's capacity";
}

class ObjectTooltipTest : public qe::test::ScriptTest {
protected:
    void SetUp() override {
        // The base set-up runs first because GoogleTest still calls TearDown for a test skipped
        // here.
        ScriptTest::SetUp();
        if (!PackReady()) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
    }
};

// Builds a 100 by 100 square area with its top-left corner at (x, 0). A null hint leaves the
// attribute out altogether, which is a different case from a hint that is not a number.
std::string HintArea(const char* id, const char* hint, int x) {
    std::string hintAttr = hint ? std::string(" hint=\"") + hint + "\"" : "";
    auto p = [](int a, int b) { return "<point offset=\"" + std::to_string(a) + " " + std::to_string(b) + "\"/>"; };
    return std::string("<area id=\"") + id + "\" guid=\"" + id + "G\"" + hintAttr + ">" + p(x, 0) + p(x + 100, 0) +
           p(x + 100, 100) + p(x, 100) + "</area>";
}

TEST_F(ObjectTooltipTest, TextIsTheStringOfTheHoveredObjectsHintNumber) {
    qe::test::CScriptLevel level(qe::test::Level(
        {{"s", "S", "1", HintArea("key", "1203", 0) + HintArea("cup", "cup", 200) + HintArea("box", nullptr, 400),
          "<action_block guid=\"A\" object=\"key\"/><action_block guid=\"B\" object=\"cup\"/>"
          "<action_block guid=\"C\" object=\"box\"/>"}}));
    level.Frame();
    const auto& strings = kw::core::StringTable::Instance();
    CObjectTooltip tooltip;
    tooltip.SetObject(level.Object("s", "key"));
    EXPECT_EQ(tooltip.GetText(), std::u16string(strings.Get(1203)));
    EXPECT_EQ(tooltip.GetText(), u"Brass key");
    tooltip.SetObject(level.Object("s", "cup"));
    EXPECT_EQ(tooltip.GetText(), std::u16string(strings.Get(0))) << "a hint that is not a number reads as 0";
    // Without a hint the tooltip is empty; it does not fall back to string 0 as the cup does.
    tooltip.SetObject(level.Object("s", "box"));
    EXPECT_TRUE(tooltip.GetText().empty());
    // The key is set again so that there is a text for the null object to clear.
    tooltip.SetObject(level.Object("s", "key"));
    tooltip.SetObject(nullptr);
    EXPECT_TRUE(tooltip.GetText().empty());

    qe::CSceneView view;
    view.SetSceneRaw(level.Scene("s"));
    // The scene has to see the mouse move before UpdateHover asks what is under it. (50, 50) lies
    // in the key's square, while (150, 50) below falls in the gap between the key, which ends at
    // 100, and the cup, which starts at 200.
    level.Scene("s")->OnMouseMove({50, 50}, "");
    tooltip.UpdateHover(view);
    EXPECT_EQ(tooltip.GetText(), u"Brass key");
    level.Scene("s")->OnMouseMove({150, 50}, "");
    tooltip.UpdateHover(view);
    EXPECT_TRUE(tooltip.GetText().empty()) << "nothing hovered";
}

}  // namespace
