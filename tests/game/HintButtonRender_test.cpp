// The hint button drawn from the demo pack on llvmpipe: the lit orb in the
// bottom-right corner when ready, the dark orb at the start of a recharge
// and half lit half-way through it, and the glow over a hinted point, gone
// while the refresh flag is up or the journal is open. The frames go to
// PNGs in the build folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "DemoPackRender.h"
#include "game/window/HintButton.h"

using kw::core::CPoint;

namespace {

struct Host : game::CHintButtonHost {
    bool journal = false;
    HintResult FindHint() override { return kHint; }
    void ClearGlow() override {}
    void OnHintUsed() override {}
    void PlaySound(const char*) override {}
    void ShowInventory() override {}
    bool IsComfortDifficulty() const override { return true; }
    bool IsJournalShown() const override { return journal; }
    CPoint cellCenter{-1, -1};
    CPoint GetCellCenter(int) const override { return cellCenter; }
};

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// In the orb, beside the star at its centre (the clip's centre is (969, 703)).
const CPoint kOrb{947, 706};

class HintButtonRender : public game::test::DemoPackRenderTest {
protected:
    void SetUp() override { OpenPackAndWindow("hint_button_lit", "hint"); }
    void Frame(game::CHintButton& button, const char* png) {
        kw::graphics::test::DrawnFrame frame = kw::graphics::test::DrawFrame(
            *m_Gl.Renderer(), 0xFF203040u, [&](kw::graphics::CRenderer& r) { button.Draw(r); });
        ASSERT_EQ(frame.width * frame.height, 1024 * 768);
        m_Pixels = std::move(frame.pixels);
        ASSERT_TRUE(kw::graphics::test::WriteFramePng(m_Pixels, 1024, 768, "game_render", png));
    }
    Rgb At(CPoint p) const {
        uint32_t v = m_Pixels[size_t(p.Y) * 1024 + size_t(p.X)];
        return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
    }
    std::vector<uint32_t> m_Pixels;
};

TEST_F(HintButtonRender, ReadyOrbIsLitAndTheRechargeBringsTheLightBack) {
    Host host;
    game::CHintButton button(host);
    button.Update(0);
    Frame(button, "hint_ready.png");
    const Rgb ready = At(kOrb), stand = At({969, 752}), beside = At({700, 700});
    EXPECT_GT(ready.r, 220) << "the lit orb";
    EXPECT_GT(ready.r, ready.b + 40) << "warm light";
    EXPECT_GT(stand.r, stand.b + 40) << "the brass stand";
    EXPECT_EQ(beside.Sum(), 0x20 + 0x30 + 0x40) << "nothing drawn outside the corner";

    ASSERT_TRUE(button.OnClick({950, 700}));
    button.Update(1000);
    ASSERT_EQ(button.GetState(), game::CHintButton::kRecharging);
    ASSERT_EQ(button.GetClipIndex(), 3);
    button.Update(0);
    Frame(button, "hint_recharge_start.png");
    const Rgb dark = At(kOrb);
    EXPECT_GT(dark.b, dark.r) << "the orb is dark and cold when the recharge starts";
    EXPECT_LT(dark.Sum(), ready.Sum() - 200);

    button.Update(15000);
    ASSERT_EQ(button.GetRechargeClipTime(), 1700);
    Frame(button, "hint_recharge_half.png");
    const Rgb half = At(kOrb);
    EXPECT_GT(half.Sum(), dark.Sum() + 100) << "half-way, the light is coming back";
    EXPECT_LT(half.Sum(), ready.Sum() - 60);

    button.Update(15000);
    ASSERT_EQ(button.GetState(), game::CHintButton::kReady);
    button.Update(0);
    Frame(button, "hint_ready_again.png");
    EXPECT_GT(At(kOrb).Sum(), half.Sum() + 60);
}

TEST_F(HintButtonRender, GlowShowsAtTheTargetUnlessHiddenByTheRefreshFlagOrTheJournal) {
    Host host;
    game::CHintButton button(host);
    const CPoint target{300, 300};
    const Rgb background{0x20, 0x30, 0x40};
    button.MarkTarget(target);
    button.Update(0);
    Frame(button, "hint_glow.png");
    int lit = 0, warmth = 0;
    for (int dx = -50; dx <= 50; dx += 5) {
        const Rgb c = At({target.X + dx, target.Y});
        if (c.Sum() <= background.Sum() + 150) continue;
        ++lit;
        warmth += c.r - c.b;
    }
    EXPECT_GT(lit, 6) << "the ring round the target";
    EXPECT_GT(warmth, 0) << "the ring is golden over the blue background";
    EXPECT_EQ(At({target.X + 120, target.Y}).Sum(), background.Sum()) << "the glow stays near the target";

    button.SetRefreshFlag();
    Frame(button, "hint_glow_refresh.png");
    EXPECT_EQ(At({target.X + 42, target.Y}).Sum(), background.Sum()) << "a scene opened: the glow is hidden";
    button.ClearRefreshFlag();
    host.journal = true;
    Frame(button, "hint_glow_journal.png");
    EXPECT_EQ(At({target.X + 42, target.Y}).Sum(), background.Sum()) << "the journal covers the glow";
    host.journal = false;

    // An item glow in a cell the bar shows, none for one scrolled away.
    host.cellCenter = {417, 739};
    button.MarkItem(2, {417, 739});
    button.Update(0);
    Frame(button, "hint_glow_item.png");
    EXPECT_GT(At({417 + 42, 739}).Sum(), background.Sum() + 150);
    host.cellCenter = {-1, -1};
    button.MarkItem(9, {-1, -1});
    button.Update(0);
    Frame(button, "hint_glow_item_hidden.png");
    EXPECT_EQ(At({40, 20}).Sum(), background.Sum());
}

}  // namespace
