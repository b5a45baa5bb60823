// The text layer with the baked DejaVu fonts of the build's game.pack (read
// through the file layer like the game does): layout of string-table texts
// in the layer's bounds, glyph quads on the recording device against the
// text renderer's own cells, keypoint colour, size and mirror, empty bounds,
// and the pixels it covers on Mesa's software rasteriser.

#include "anim/clips/Clip.h"
#include "anim/clips/ClipLayers.h"
#include "anim/clips/ClipsLoader.h"
#include "core/GamePack.h"
#include "core/StringTable.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextRender.h"
#include "graphics/TextureManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/GlRenderDevice.h"

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace kw::misc::anim;
using namespace kw::graphics;
namespace fs = std::filesystem;

namespace {

// Compares what text layers draw with positions worked out independently by CTextRender, so no
// font metrics are written into the tests. ExpectedGlyphs gives glyph boxes in the layer's bounds
// space, MapBox stretches them onto the placed quad, and DrawnBoxes rebuilds boxes from the
// vertices recorded by the device. Both fixtures first call LoadPackOnce, which opens the pack and
// builds the clips a single time, and they skip their tests if that did not succeed. The second
// fixture repeats the main checks on real pixels, counting lit ones inside and outside the quad.
kw::platform::CSteppedClock* g_Clock = nullptr;
// Stays false if the pack cannot be opened or lacks something the tests need; the fixtures then
// skip instead of failing.
bool g_PackReady = false;

void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    // Moves the clock by the difference to the wanted time, then lets the manager read it; without
    // the Update the clips would still see the old time.
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
}

// Flags: 0x1000 wrap, 0x2/0x10 centred, 0x80/0x400 resize around the centre
// (5266); 4681 = wrap, left, top, left and top edges stay.
const char* kClips = R"(<?xml version="1.0"?>
<clips>
  <Clip id="fits" w="400" h="200">
    <text id="t" ft="font_14" tx_fl="5266" bnd="0 0 240 24" tx="$22" vis="true" bk_c="-1" ins="4 4 4 4">
      <kp t="0" p="200 100" py="-120 -12 120 -12 120 12 -120 12" c="-1"/>
    </text>
  </Clip>
  <Clip id="wraps" w="400" h="200">
    <text id="t" ft="font_14" tx_fl="5266" bnd="0 0 120 24" tx="$22" vis="true">
      <kp t="0" p="200 100" py="-60 -12 60 -12 60 12 -60 12" c="-1" itpl="true"/>
      <kp t="1000" p="200 100" py="-120 -24 120 -24 120 24 -120 24" c="-1"/>
    </text>
  </Clip>
  <Clip id="keyed" w="600" h="200">
    <text id="t" ft="font_24" tx_fl="4681" bnd="0 0 200 40" tx="Hello" vis="true">
      <kp t="0" p="100 50" py="0 0 200 0 200 40 0 40" c="-1" itpl="true"/>
      <kp t="1000" p="100 50" py="0 0 400 0 400 80 0 80" c="2147418112" itpl="true"/>
      <kp t="2000" p="100 50" py="0 0 400 0 400 80 0 80" c="-1" fl="1"/>
      <kp t="3000" p="100 50" py="0 0 400 0 400 80 0 80" c="16777215" fl="1"/>
    </text>
  </Clip>
  <Clip id="framed" w="400" h="200">
    <text id="t" ft="font_14" tx_fl="5266" bnd="0 0 200 30" tx="Framed" vis="true" bk="obj_frame" bk_c="-16776961"
          ins="4 6 8 10">
      <kp t="0" p="200 100" py="-100 -15 100 -15 100 15 -100 15" c="-1"/>
    </text>
  </Clip>
</clips>)";

// Pixel boxes of the glyphs, in the layer's bounds space.
struct Box {
    float left, top, right, bottom;
};

// Where the text renderer puts each glyph with ink for this text and
// rectangle: its cell moved by the glyph's padding and top offset.
std::vector<Box> ExpectedGlyphs(const CFont* font, const std::u16string& text, const CRect& rect, TextFlags flags) {
    CTextRender render;
    std::vector<Box> out;
    for (int i = 0; i < int(text.size()); ++i) {
        const FontGlyphRecord* g = font->FindGlyph(text[size_t(i)]);
        // Characters without a glyph or without ink give no box. This matches DrawnBoxes, which
        // drops quads without area, so the two lists keep the same length and order.
        if (!g || g->Width <= 0 || g->Height <= 0) continue;
        CRect cell;
        EXPECT_TRUE(render.GetCharPosition(font, text.c_str(), rect, flags, int(text.size()), i, cell));
        // The cell is where the pen places the character, and the drawn quad starts further left
        // by the padding: a cell at X 10 with a padding of 2 gives a box from 8.
        float left = float(cell.X - font->GetPaddingLeft()), top = float(cell.Y + g->TopOffset);
        out.push_back({left, top, left + g->Width, top + g->Height});
    }
    return out;
}

// The drawn triangle lists as boxes of six vertices, without the device's
// half-pixel shift; boxes without area (spaces) are dropped.
std::vector<Box> DrawnBoxes(const std::vector<ScreenVertex>& v) {
    std::vector<Box> out;
    for (size_t i = 0; i + 6 <= v.size(); i += 6) {
        // Starts inside out, so the first vertex sets all four edges whatever its coordinates are.
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (size_t k = i; k < i + 6; ++k) {
            b.left = std::min(b.left, v[k].x + 0.5f);
            b.right = std::max(b.right, v[k].x + 0.5f);
            b.top = std::min(b.top, v[k].y + 0.5f);
            b.bottom = std::max(b.bottom, v[k].y + 0.5f);
        }
        if (b.right - b.left > 0.01f && b.bottom - b.top > 0.01f) out.push_back(b);
    }
    return out;
}

// A point of the bounds space on screen for an unturned layer: the bounds
// stretched onto the placed quad.
Box MapBox(const Box& b, const LayerPlacement& p, const CRectF& bounds, bool mirrored = false) {
    // Corner 0 is the top left and corner 2 the bottom right, which holds only while the layer is
    // not turned. The scale is the quad's size over the bounds' size: a 240 wide quad over 120
    // wide bounds gives 2. The bounds must not be empty, since their size is the divisor.
    CQuad q = p.GetQuad();
    float sx = (q.Corners[2].X - q.Corners[0].X) / bounds.Width;
    float sy = (q.Corners[2].Y - q.Corners[0].Y) / bounds.Height;
    if (mirrored)
        return {q.Corners[2].X - b.right * sx, q.Corners[0].Y + b.top * sy, q.Corners[2].X - b.left * sx,
                q.Corners[0].Y + b.bottom * sy};
    return {q.Corners[0].X + b.left * sx, q.Corners[0].Y + b.top * sy, q.Corners[0].X + b.right * sx,
            q.Corners[0].Y + b.bottom * sy};
}

// Boxes are compared pairwise in list order, so both lists must run the same way; callers with
// mirrored text sort theirs from left to right first.
void ExpectBoxes(const std::vector<Box>& drawn, const std::vector<Box>& expected, const char* what) {
    ASSERT_EQ(drawn.size(), expected.size()) << what << ": one quad per glyph with ink";
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].left, expected[i].left, 0.02) << what << " glyph " << i;
        EXPECT_NEAR(drawn[i].top, expected[i].top, 0.02) << what << " glyph " << i;
        EXPECT_NEAR(drawn[i].right, expected[i].right, 0.02) << what << " glyph " << i;
        EXPECT_NEAR(drawn[i].bottom, expected[i].bottom, 0.02) << what << " glyph " << i;
    }
}

// Opens <build>/bin/game.pack as the process's file layer and loads what a
// text layer needs from it, in the game's order. The process stays in the
// bin folder, as the game does.
void LoadPackOnce() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a pack that fails to open is not tried again for each test.
    done = true;
    // The clock pointer is passed along here and assigned nowhere else in these tests, so
    // SetGameTime can be used only after this has succeeded.
    if (!kw::graphics::test::OpenDemoPack(g_Clock)) return;
    ClipsLoader::Instance().BuildFromXmlText(kClips, std::strlen(kClips));
    // Checks one item of each kind the tests rely on: both font sizes, string 22 for the "$22"
    // texts, and a clip to show that the XML was built.
    g_PackReady = kw::core::CFontManager::Instance().FindFont("font_14") &&
                  kw::core::CFontManager::Instance().FindFont("font_24") &&
                  kw::core::StringTable::Instance().Has(22) && ClipsLoader::Instance().FindClip("keyed");
}

CFont* Font(const char* name) { return kw::core::CFontManager::Instance().FindFont(name); }

CTextObject* TextLayer(CClip& clip) {
    // A wrong layer count or a layer of another class gives null, which callers must check before
    // using the result.
    EXPECT_EQ(clip.GetLayerCount(), 1);
    return clip.GetLayerCount() == 1 ? dynamic_cast<CTextObject*>(clip.GetLayer(0)) : nullptr;
}

class ClipTextLayerTest : public test::RecordingRendererTest {
protected:
    void SetUp() override {
        // Has to run before the readiness check, since it is what sets g_PackReady.
        LoadPackOnce();
        if (!g_PackReady) GTEST_SKIP() << "game.pack with fonts not built (build the demo_data target)";
        test::RecordingRendererTest::SetUp();
        // DrawnVertices works from the recorded log, so logging has to be on before anything is
        // drawn.
        m_Device->SetLogging(true);
        StartFrame();
    }
    void TearDown() override {
        // Textures made on this device go with it.
        CTextureManager::Instance().ReleaseAllTextures();
        test::RecordingRendererTest::TearDown();
    }
    // Clears the log first, so the boxes come from this layer alone. The layer is drawn without
    // its clip, which makes its own position the screen position.
    std::vector<Box> Draw(CClipObject& layer) {
        m_Device->ClearLog();
        layer.Draw(*m_Renderer);
        return DrawnBoxes(DrawnVertices());
    }
};

TEST_F(ClipTextLayerTest, LoadedTextFromTheStringTableKeepsFittingBounds) {
    SetGameTime(1000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("fits"));
    CTextObject* layer = TextLayer(clip);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFont(), Font("font_14"));
    EXPECT_EQ(layer->GetFontName(), "font_14");
    EXPECT_TRUE(layer->GetBackgroundImageName().IsEmpty());
    EXPECT_EQ(layer->GetTextId(), "$22");
    EXPECT_EQ(layer->GetText(), std::u16string(kw::core::StringTable::Instance().Get(22)));
    EXPECT_FALSE(layer->GetText().empty());
    // One line: the wrapped height stays inside the declared 24 pixels.
    EXPECT_EQ(layer->GetBounds(), CRectF(0, 0, 240, 24));
    // The quad is relative to the layer's position. Around (200, 100) it covers 80 to 320 across
    // and 88 to 112 down, the numbers used for the ink below.
    EXPECT_EQ(layer->GetQuad(), CQuad::FromRect(-120, -12, 240, 24));
    EXPECT_EQ(layer->GetPosition(), CVector2(200, 100));

    std::vector<Box> expected;
    for (const Box& b :
         ExpectedGlyphs(layer->GetFont(), layer->GetText(), CRect(0, 0, 240, 24), layer->GetRenderFlags()))
        expected.push_back(MapBox(b, layer->GetPlacement(), layer->GetBounds()));
    std::vector<Box> drawn = Draw(*layer);
    ExpectBoxes(drawn, expected, "one line");
    // Centred both ways: the ink is about as far from the left as from the right.
    ASSERT_FALSE(drawn.empty());
    // Distances from the first glyph to the quad's left edge and from the last glyph to its right
    // edge. They need not be equal, because the layout centres cells and not ink.
    float left = drawn.front().left - 80, right = 320 - drawn.back().right;
    EXPECT_NEAR(left, right, 6.0f);
    for (const Box& b : drawn) {
        EXPECT_GE(b.top, 88.0f);
        EXPECT_LE(b.bottom, 112.0f);
    }
}

TEST_F(ClipTextLayerTest, WrappedTextGrowsOnlyDownToItsLastLineAndScalesEveryKeypoint) {
    SetGameTime(2000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("wraps"));
    CTextObject* layer = TextLayer(clip);
    ASSERT_NE(layer, nullptr);
    const CFont* font = layer->GetFont();
    ASSERT_NE(font, nullptr);
    const std::u16string& text = layer->GetText();
    CTextRender render;
    CRect last;
    // Asks for the cell of the last character, whose bottom edge is the height that the wrapped
    // text needs.
    ASSERT_TRUE(render.GetCharPosition(font, text.c_str(), CRect(0, 0, 120, 24), layer->GetRenderFlags(),
                                       int(text.size()), int(text.size()) - 1, last));
    ASSERT_GT(last.Y, 0) << "the demo string wraps in 120 pixels";
    const float height = float(last.Y + last.Height);
    EXPECT_EQ(layer->GetBounds(), CRectF(0, 0, 120, height)) << "never narrower, as high as its last line";
    // The quad grew around its centre by the same factor; so did the second keypoint.
    const float grow = height / 24;
    CQuad q = layer->GetQuad();
    EXPECT_NEAR(q.Corners[0].Y, -12 * grow, 1e-3);
    EXPECT_NEAR(q.Corners[2].Y, 12 * grow, 1e-3);
    EXPECT_NEAR(q.Corners[2].X - q.Corners[0].X, 120, 1e-3);

    // Laid out again in the grown bounds, because vertical centring depends on their height.
    std::vector<Box> glyphs = ExpectedGlyphs(font, text, CRect::FromRectF(layer->GetBounds()), layer->GetRenderFlags());
    std::vector<Box> expected;
    for (const Box& b : glyphs) expected.push_back(MapBox(b, layer->GetPlacement(), layer->GetBounds()));
    ExpectBoxes(Draw(*layer), expected, "start");
    float lines = 1;
    // Counts a new line wherever a glyph lies wholly below the one before it, so the layout is
    // shown to use more than one line.
    for (size_t i = 1; i < glyphs.size(); ++i) lines += glyphs[i].top > glyphs[i - 1].bottom ? 1 : 0;
    EXPECT_GE(lines, 2);

    // At the second keypoint the quad is twice as large: the same layout, doubled.
    SetGameTime(2000000 + 1000);
    clip.Update();
    q = layer->GetQuad();
    EXPECT_NEAR(q.Corners[2].X - q.Corners[0].X, 240, 1e-3);
    // The second keypoint declares -24 to 24, a height of 48, and it is reached after the text was
    // measured. It must therefore have been scaled by the same factor, or the text would be
    // squeezed on arrival.
    EXPECT_NEAR(q.Corners[2].Y - q.Corners[0].Y, 48 * grow, 1e-3) << "the keypoint's quad was rescaled too";
    expected.clear();
    // The glyph boxes from the start are used again: the bounds have not changed, and only the
    // placement makes them twice as large.
    for (const Box& b : glyphs) expected.push_back(MapBox(b, layer->GetPlacement(), layer->GetBounds()));
    ExpectBoxes(Draw(*layer), expected, "doubled");
}

TEST_F(ClipTextLayerTest, AlignmentFlagsPlaceTheTextInItsBounds) {
    CFont* font = Font("font_24");
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"Hi";
    CTextRender render;
    CPoint size;
    // The size is measured without any alignment flags, so it serves every case below.
    ASSERT_TRUE(render.GetTextSize(font, text.c_str(), CRect(0, 0, 300, 100), 0, 2, size));
    // Vertical alignment goes by the height of a whole line including the gap, so pitch is used
    // for Y and not the measured height.
    const int pitch = font->GetPixHeight() + font->GetLineGap();
    const int padding = font->GetPaddingLeft();
    const int topOffset = font->FindGlyph(u'H')->TopOffset;
    struct Case {
        // Bits 0x1, 0x2 and 0x4 choose left, centre and right, and 0x8, 0x10 and 0x20 choose top,
        // middle and bottom.
        uint32_t flags;
        // Offsets are whole pixels. The halving truncates, so a text 41 wide in 300 starts at 129.
        int x, y;  // the first cell in the bounds
    } cases[] = {
        {0x1 | 0x8, 0, 0},
        {0x2 | 0x10, (300 - size.X) / 2, (100 - pitch) / 2},
        {0x4 | 0x20, 300 - size.X, 100 - pitch},
        {0x4 | 0x8, 300 - size.X, 0},
        {0x1 | 0x20, 0, 100 - pitch},
    };
    for (bool wrap : {false, true})
        for (const Case& t : cases) {
            CTextObject layer;
            layer.SetFont(font);
            // The added bits 0x40 and 0x200 keep the left and top edges in place on a resize.
            // Wrapping is tried both ways because it must not move a text that fits on one line.
            layer.SetTextFlags(t.flags | 0x40 | 0x200 | (wrap ? 0x1000 : 0));
            layer.SetPosition({100, 200});
            layer.SetQuad(CQuad::FromRect(0, 0, 300, 100));
            layer.SetBounds(CRectF(0, 0, 300, 100), false);
            // The text comes last because setting it is what measures the layout, using the font,
            // flags and bounds present at that time.
            layer.SetTextId("Hi");
            EXPECT_EQ(layer.GetBounds(), CRectF(0, 0, 300, 100)) << "a short text keeps its bounds";
            std::vector<Box> drawn = Draw(layer);
            ASSERT_EQ(drawn.size(), 2u) << std::hex << t.flags;
            // The quad is as large as the bounds, so nothing is scaled and the glyph stands at the
            // layer position plus the cell offset, less the padding.
            EXPECT_FLOAT_EQ(drawn[0].left, float(100 + t.x - padding)) << std::hex << t.flags << " wrap " << wrap;
            EXPECT_FLOAT_EQ(drawn[0].top, float(200 + t.y + topOffset)) << std::hex << t.flags << " wrap " << wrap;
        }
}

TEST_F(ClipTextLayerTest, TextWiderThanUnwrappedBoundsWidensTheQuadAroundItsAnchor) {
    CFont* font = Font("font_24");
    ASSERT_NE(font, nullptr);
    const std::u16string text = kw::core::StringTable::Instance().Get(22);
    CTextRender render;
    CPoint size;
    ASSERT_TRUE(render.GetTextSize(font, text.c_str(), CRect(0, 0, 100, 20), 0, int(text.size()), size));
    // The cases mean something only if the text does not fit; one that fits would leave the bounds
    // as they are.
    ASSERT_GT(size.X, 100);
    struct Case {
        // These bits choose what stays in place while the quad widens. For a text 160 wide in the
        // 100 wide quad, the centre case gives -30 to 130, the left case 0 to 160 and the right
        // case -60 to 100.
        uint32_t resize;
        float left, right;
    } cases[] = {
        {0x80 | 0x400, 50 - size.X / 2.0f, 50 + size.X / 2.0f},
        {0x40 | 0x200, 0, float(size.X)},
        {0x100 | 0x800, 100 - float(size.X), 100},
    };
    for (const Case& t : cases) {
        CTextObject layer;
        layer.SetFont(font);
        // The wrap bit 0x1000 is left out, so the text stays on one line and has to widen its
        // bounds.
        layer.SetTextFlags(0x2 | 0x10 | t.resize);
        layer.SetQuad(CQuad::FromRect(0, 0, 100, 20));
        layer.SetBounds(CRectF(0, 0, 100, 20), true);
        layer.SetTextId("$22");
        // The width follows the text, while the height stays at least 20 even if the line is
        // lower.
        EXPECT_EQ(layer.GetBounds(), CRectF(0, 0, float(size.X), float(std::max(size.Y, 20))));
        CQuad q = layer.GetPlacement().GetQuad();
        EXPECT_NEAR(q.Corners[0].X, t.left, 1e-3) << std::hex << t.resize;
        EXPECT_NEAR(q.Corners[2].X, t.right, 1e-3) << std::hex << t.resize;
        // Drawn one to one: the glyphs sit in the widened quad.
        std::vector<Box> drawn = Draw(layer);
        ASSERT_FALSE(drawn.empty());
        // The first glyph's quad may begin left of its cell by the font's padding, so the padding
        // is allowed beyond the widened edges.
        EXPECT_GE(drawn.front().left, t.left - font->GetPaddingLeft() - 0.01f);
        EXPECT_LE(drawn.back().right, t.right + font->GetMetrics().PaddingRight + 0.01f);
    }
}

TEST_F(ClipTextLayerTest, KeypointColourSizeAndMirrorReachTheGlyphs) {
    SetGameTime(3000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("keyed"));
    clip.SetPosition({300, 100});  // the clip's bounds centre: its space is the screen's
    CTextObject* layer = TextLayer(clip);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetFont(), Font("font_24"));
    const CRect rect(0, 0, 200, 40);
    EXPECT_EQ(layer->GetBounds(), CRectF(0, 0, 200, 40));
    std::vector<Box> glyphs = ExpectedGlyphs(layer->GetFont(), u"Hello", rect, layer->GetRenderFlags());
    ASSERT_EQ(glyphs.size(), 5u);

    // The times fall exactly on keypoints, so no blend between two of them enters the expected
    // values. The scale is the keypoint's quad width over the bounds, 400 / 200 = 2, and the
    // colours are the decimal values of the XML in hex: 2147418112 is 0x7FFF0000.
    struct Step {
        int32_t ms;
        float scale;
        uint32_t argb;
        bool mirrored;
    } steps[] = {
        {0, 1, 0xFFFFFFFFu, false},
        {1000, 2, 0x7FFF0000u, false},
        {2000, 2, 0xFFFFFFFFu, true},
        {3000, 2, 0x00FFFFFFu, true},  // transparent: no visible ink, if drawn at all
    };
    for (const Step& s : steps) {
        SetGameTime(3000000 + s.ms);
        clip.Update();
        EXPECT_EQ(layer->GetColor().ToArgb(), s.argb) << s.ms;
        m_Device->ClearLog();
        clip.Draw(*m_Renderer);
        std::vector<ScreenVertex> vertices = DrawnVertices();
        ASSERT_EQ(vertices.size() % 6, 0u);
        for (const ScreenVertex& v : vertices) EXPECT_EQ(v.diffuse, s.argb) << s.ms << " ms";
        // Fully transparent text may be drawn or left out, so only the colour of any vertices is
        // checked and their places are not.
        if ((s.argb >> 24) == 0) continue;
        std::vector<Box> expected;
        for (const Box& b : glyphs) {
            Box e{100 + b.left * s.scale, 50 + b.top * s.scale, 100 + b.right * s.scale, 50 + b.bottom * s.scale};
            // Reflects the box within the quad, which runs from 100 to 500. At scale 2 a glyph
            // from 10 to 20 would lie at 120 to 140, and mirrored it lies at 460 to 480.
            if (s.mirrored) e = {100 + 400 - b.right * s.scale, e.top, 100 + 400 - b.left * s.scale, e.bottom};
            expected.push_back(e);
        }
        std::vector<Box> drawn = DrawnBoxes(vertices);
        // Mirroring puts the first letter rightmost, so the expected list is reversed and the
        // drawn one sorted; both then run from left to right, whatever the drawing order was.
        if (s.mirrored) std::reverse(expected.begin(), expected.end());
        if (s.mirrored) std::sort(drawn.begin(), drawn.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
        ExpectBoxes(drawn, expected, s.mirrored ? "mirrored" : "keyed");
    }
}

TEST_F(ClipTextLayerTest, NewFontBackgroundOrFlagsDoNotMeasureOnlyANewTextDoes) {
    CFont* small = Font("font_14");
    CFont* big = Font("font_24");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    CTextObject layer;
    layer.SetFont(small);
    layer.SetTextFlags(0x2 | 0x10 | 0x80 | 0x400);
    layer.SetQuad(CQuad::FromRect(0, 0, 40, 20));
    layer.SetBounds(CRectF(0, 0, 40, 20), true);
    // This text is measured once, and the bounds and quad it leaves are the reference for the
    // changes below.
    layer.SetText(u"Hello");
    const CRectF bounds = layer.GetBounds();
    const CQuad quad = layer.GetQuad();
    struct Change {
        const char* what;
        // The entries are lambdas without captures, so they fit a plain function pointer; the font
        // they may need is passed in.
        void (*apply)(CTextObject&, CFont*);
    } changes[] = {
        {"font", [](CTextObject& l, CFont* f) { l.SetFont(f); }},
        {"font by name", [](CTextObject& l, CFont*) { l.SetFontByName("font_24"); }},
        {"background", [](CTextObject& l, CFont*) { l.SetBackgroundImageByName("obj_frame"); }},
        {"background colour and insets",
         [](CTextObject& l, CFont*) {
             l.SetBackgroundColor(CColor::FromArgb(0xFF00FF00u));
             l.SetInsets(CRectF(10, 10, 10, 10));
         }},
        {"flags", [](CTextObject& l, CFont*) { l.SetTextFlags(0x1 | 0x8 | 0x40 | 0x200 | 0x1000); }},
    };
    for (const Change& c : changes) {
        // The changes pile up on the same layer, so each is applied on top of the earlier ones and
        // compared with the first bounds.
        c.apply(layer, big);
        EXPECT_EQ(layer.GetBounds(), bounds) << c.what;
        EXPECT_EQ(layer.GetQuad(), quad) << c.what;
    }
    ASSERT_EQ(layer.GetFont(), big);
    // Turns wrapping off again, since the last change left it on; with it the longer text would
    // grow downwards and keep its width.
    layer.SetTextFlags(0x2 | 0x10 | 0x80 | 0x400);
    layer.SetText(u"Hello, a wider text");
    EXPECT_GT(layer.GetBounds().Width, bounds.Width) << "a new text is measured with the font set now";
    EXPECT_NE(layer.GetQuad(), quad);
}

TEST_F(ClipTextLayerTest, FlipBitZeroMirrorsTheTextInsideAnUnmovedQuad) {
    CFont* font = Font("font_24");
    ASSERT_NE(font, nullptr);
    CTextObject layer;
    layer.SetFont(font);
    layer.SetTextFlags(0x1 | 0x8 | 0x40 | 0x200);  // left, top: an asymmetric layout
    layer.SetQuad(CQuad::FromRect(-150, -20, 300, 40));
    layer.SetBounds(CRectF(0, 0, 300, 40), true);
    layer.SetText(u"Hello");
    layer.SetPosition({400, 300});
    // Taken before the flip, so that it can be shown that flipping changes neither the position
    // nor the quad.
    const LayerPlacement placement = layer.GetPlacement();
    std::vector<Box> plain = Draw(layer);
    ASSERT_EQ(plain.size(), 5u);
    // Bit 0 turns on the horizontal mirror.
    layer.SetFlip(1);
    std::vector<Box> mirrored = Draw(layer);
    const LayerPlacement after = layer.GetPlacement();
    EXPECT_EQ(after.position, placement.position);
    EXPECT_EQ(after.quad, placement.quad) << "mirroring does not move the quad";
    std::vector<Box> expected;
    // The quad runs from 250 to 550 on screen, so a coordinate x goes to 800 - x: a box from 260
    // to 275 lands at 525 to 540. Left and right swap roles to keep left the smaller.
    for (const Box& b : plain) expected.push_back({250 + 550 - b.right, b.top, 250 + 550 - b.left, b.bottom});
    std::reverse(expected.begin(), expected.end());
    std::sort(mirrored.begin(), mirrored.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    ExpectBoxes(mirrored, expected, "mirrored about the quad's centre line");
    EXPECT_LT(plain.front().left, 300.0f) << "left-aligned text starts on the left";
    EXPECT_GT(mirrored.back().right, 500.0f) << "and mirrored it ends on the right";
}

TEST_F(ClipTextLayerTest, Utf8TextIdBecomesWideTextWithEveryCyrillicGlyph) {
    CFont* font = Font("font_24");
    ASSERT_NE(font, nullptr);
    CTextObject layer;
    layer.SetFont(font);
    layer.SetTextFlags(0x1 | 0x8 | 0x40 | 0x200);
    layer.SetQuad(CQuad::FromRect(0, 0, 300, 40));
    layer.SetBounds(CRectF(0, 0, 300, 40), true);
    // The id is given as raw UTF-8 bytes, two for each Cyrillic letter. The doubled dollar stands
    // for one literal dollar, so "$$5" is shown as "$5" and not looked up in the string table as
    // "$22" is.
    layer.SetTextId("\xd0\x96\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9 $$5");
    EXPECT_EQ(layer.GetText(), u"\u0416\u0451\u043b\u0442\u044b\u0439 $5");
    // The id is kept as it was given, apart from the converted text.
    EXPECT_EQ(layer.GetTextId(), "\xd0\x96\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9 $$5");
    std::vector<Box> expected = ExpectedGlyphs(font, layer.GetText(), CRect(0, 0, 300, 40), layer.GetRenderFlags());
    ASSERT_EQ(expected.size(), 8u) << "six letters, the dollar and the digit";
    ExpectBoxes(Draw(layer), expected, "cyrillic");
}

TEST_F(ClipTextLayerTest, TurnedLayerKeepsEveryGlyphCornerOnItsTurnedQuad) {
    CFont* font = Font("font_24");
    ASSERT_NE(font, nullptr);
    CTextObject layer;
    layer.SetFont(font);
    layer.SetTextFlags(0x2 | 0x10 | 0x80 | 0x400);
    layer.SetPosition({400, 300});
    layer.SetQuad(CQuad::FromRect(-100, -40, 200, 80));
    layer.SetBounds(CRectF(0, 0, 100, 40), false);  // drawn at twice its size
    layer.SetAngle(0.6f);
    layer.SetTextId("Turn");
    ASSERT_EQ(layer.GetBounds(), CRectF(0, 0, 100, 40));
    std::vector<Box> glyphs = ExpectedGlyphs(font, layer.GetText(), CRect(0, 0, 100, 40), layer.GetRenderFlags());
    ASSERT_EQ(glyphs.size(), 4u);
    m_Device->ClearLog();
    layer.Draw(*m_Renderer);
    std::vector<ScreenVertex> v = DrawnVertices();
    // Exactly six vertices per glyph let the loop below find glyph i at 6 * i.
    ASSERT_EQ(v.size(), 6 * glyphs.size());
    const LayerPlacement placement = layer.GetPlacement();
    // Turns a point of the 100 by 40 bounds into unit coordinates and then onto the turned quad,
    // so (50, 20) becomes (0.5, 0.5).
    auto on = [&](float x, float y) { return placement.UnitToPoint({x / 100, y / 40}); };
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Box& b = glyphs[i];
        // A turned glyph is no longer an upright box, so DrawnBoxes cannot be used. The first
        // three vertices of each glyph are compared instead, as top left, top right and bottom
        // left; these also fix its angle and scale.
        const CVector2 corners[3] = {on(b.left, b.top), on(b.right, b.top), on(b.left, b.bottom)};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(v[6 * i + size_t(k)].x + 0.5f, corners[k].X, 0.02) << "glyph " << i << " corner " << k;
            EXPECT_NEAR(v[6 * i + size_t(k)].y + 0.5f, corners[k].Y, 0.02) << "glyph " << i << " corner " << k;
        }
    }
}

TEST_F(ClipTextLayerTest, BackgroundSurroundsTheBoundsByItsInsetsBeneathTheText) {
    SetGameTime(6000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("framed"));
    // Half of the clip's 400 by 200 size, so layer coordinates are screen coordinates and the
    // bounds cover 100 to 300 by 85 to 115.
    clip.SetPosition({200, 100});
    CTextObject* layer = TextLayer(clip);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetBackgroundImage(), CTextureManager::Instance().GetImage("obj_frame"));
    ASSERT_NE(layer->GetBackgroundImage(), nullptr);
    EXPECT_EQ(layer->GetBackgroundImageName(), "obj_frame");
    ASSERT_EQ(layer->GetBounds(), CRectF(0, 0, 200, 30));
    m_Device->ClearLog();
    clip.Draw(*m_Renderer);
    std::vector<ScreenVertex> v = DrawnVertices();
    ASSERT_GE(v.size(), 6u);
    // The frame first, in the background colour: bounds grown by left 4, top 6, right 8, bottom 10.
    std::vector<ScreenVertex> frame(v.begin(), v.begin() + 6);
    ExpectBoxes(DrawnBoxes(frame), {Box{100 - 4, 85 - 6, 300 + 8, 115 + 10}}, "frame");
    // The clip's bk_c of -16776961 is this value read as unsigned.
    for (const ScreenVertex& f : frame) EXPECT_EQ(f.diffuse, 0xFF0000FFu);
    std::vector<Box> expected;
    for (const Box& b : ExpectedGlyphs(layer->GetFont(), u"Framed", CRect(0, 0, 200, 30), layer->GetRenderFlags()))
        expected.push_back(MapBox(b, layer->GetPlacement(), layer->GetBounds()));
    ExpectBoxes(DrawnBoxes(std::vector<ScreenVertex>(v.begin() + 6, v.end())), expected, "text over the frame");
    // The keypoint colour is opaque white, so a background colour that stayed in force would show
    // in the glyph vertices.
    for (size_t i = 6; i < v.size(); ++i) EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu) << "the frame's colour is popped";
}

TEST_F(ClipTextLayerTest, EmptyBoundsDrawNothing) {
    CFont* font = Font("font_14");
    ASSERT_NE(font, nullptr);
    struct Case {
        // 0x1492 is 5266 in decimal, the same flags as in the clips: wrapped, centred and resized
        // around the centre.
        uint32_t flags;
        CRectF bounds;
        const char* text;
    } cases[] = {
        {0x1492, CRectF(0, 0, 0, 0), ""},        // nothing to measure
        {0x1492, CRectF(0, 0, 0, 40), "Hello"},  // wrapped text keeps the zero width
        {0x1492, CRectF(0, 0, 120, 0), ""},
    };
    for (const Case& t : cases) {
        CTextObject layer;
        EXPECT_TRUE(layer.GetFontName().IsEmpty());
        layer.SetFont(font);
        layer.SetTextFlags(t.flags);
        layer.SetPosition({100, 100});
        layer.SetQuad(CQuad::FromRect(0, 0, 50, 50));
        layer.SetBounds(t.bounds, false);
        layer.SetTextId(t.text);
        // Checks that setting the text left one side at zero; otherwise the case would not test
        // empty bounds at all.
        ASSERT_TRUE(layer.GetBounds().Width == 0 || layer.GetBounds().Height == 0) << t.text;
        m_Device->ClearLog();
        layer.Draw(*m_Renderer);
        EXPECT_EQ(FlushedVertices(), 0u) << t.text;
        // Scaling a quad by a zero size could leave infinite or undefined corners, which would
        // spread to later placements.
        for (const CVector2& c : layer.GetQuad().Corners) EXPECT_TRUE(std::isfinite(c.X) && std::isfinite(c.Y));
    }
}

// --- Pixels on the software rasteriser ----------------------------------------

class ClipTextLayerPixelTest : public ::testing::Test {
protected:
    static constexpr int kW = 400, kH = 200;
    void SetUp() override {
        LoadPackOnce();
        if (!g_PackReady) GTEST_SKIP() << "game.pack with fonts not built (build the demo_data target)";
        // Open returns an empty string on success and otherwise the reason, which becomes the skip
        // message.
        std::string why = m_Gl.Open(kW, kH, kW, kH, "text");
        if (!why.empty()) GTEST_SKIP() << why;
        m_Renderer = m_Gl.Renderer();
        ASSERT_TRUE(m_Renderer->BeginFrame());
        // Opaque black, so that any lit pixel read back later comes from the clip.
        m_Renderer->Clear(CColor::FromArgb(0xFF000000u));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, so the renderer may still be null.
        // The textures are released before the context that holds them is closed.
        if (m_Renderer) m_Renderer->EndFrame();
        CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }
    void ReadBack() {
        int w = 0, h = 0;
        // An ASSERT leaves only this helper and not the calling test. The size checks matter
        // because At uses kW as the row length.
        ASSERT_TRUE(m_Renderer->ReadBackBuffer(m_Pixels, w, h, CRect()));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
    }
    // Rows follow one another without gaps: (80, 88) is element 88 * 400 + 80 = 35280.
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * kW + size_t(x)]; }
    // Lit pixels inside and outside a rectangle [x0, x1) × [y0, y1).
    void Count(int x0, int y0, int x1, int y1, int& inside, int& outside) const {
        // A pixel is lit if its colour value exceeds 0x080808 and its red and green together
        // exceed 16, so near-black noise is left out: 0x080808 does not count and 0x202020 does.
        // The conditional then picks which of the two counters to raise.
        inside = outside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if ((At(x, y) & 0xFFFFFF) > 0x080808 && ((At(x, y) >> 16) & 0xFF) + ((At(x, y) >> 8) & 0xFF) > 16)
                    (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
    }

    test::GlRenderHarness m_Gl;
    // Obtained from the harness, so nothing here deletes it.
    CRenderer* m_Renderer = nullptr;
    std::vector<uint32_t> m_Pixels;
};

TEST_F(ClipTextLayerPixelTest, TextCoversPixelsInsideItsQuadOnly) {
    SetGameTime(4000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("fits"));
    clip.SetPosition({200, 100});
    clip.Update();
    clip.Draw(*m_Renderer);
    ReadBack();
    int inside = 0, outside = 0;
    // The quad's place on screen: position (200, 100) with 120 to each side and 12 up and down.
    Count(80, 88, 320, 112, inside, outside);
    EXPECT_GT(inside, 200) << "the caption's glyphs";
    EXPECT_EQ(outside, 0) << "nothing outside the layer's quad";
    // The left and right ends are empty: the line is centred in 240 pixels.
    Count(80, 88, 90, 112, inside, outside);
    EXPECT_EQ(inside, 0);
    Count(310, 88, 320, 112, inside, outside);
    EXPECT_EQ(inside, 0);
}

TEST_F(ClipTextLayerPixelTest, KeypointColourTintsTheGlyphs) {
    SetGameTime(5000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("keyed"));
    clip.SetPosition({300, 100});
    // Moves to the second keypoint only after loading, so the clip has to play its way from white
    // to red.
    SetGameTime(5000000 + 1000);
    clip.Update();
    clip.Draw(*m_Renderer);
    ReadBack();
    // "Hello" at twice its size from (100, 50), half-transparent red.
    int red = 0, other = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t c = At(x, y);
            int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            if (r == 0 && g == 0 && b == 0) continue;
            // The quad runs to 500, beyond the 400 pixels of the buffer, so only the part up to
            // 399 is scanned.
            bool inQuad = x >= 100 && x < 500 && y >= 50 && y < 130;
            // An alpha of 0x7F over black turns full red into about 127, which lies within the
            // window. Faint edge pixels with red of 40 or less count as neither.
            if (inQuad && g == 0 && b == 0 && r > 40 && r < 140) ++red;
            else if (g || b || !inQuad) ++other;
        }
    EXPECT_GT(red, 300) << "half-alpha red ink";
    EXPECT_EQ(other, 0) << "no white or green ink, nothing outside the quad";
}

}  // namespace
