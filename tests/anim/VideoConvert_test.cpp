/*
 * Checks the conversion of planar YUV pictures to four-byte BGRA pixels against fixed colours,
 * against a pixel-by-pixel reading of the planes and between implementations. ConvertOne turns a
 * uniform 2 × 2 picture into one reference pixel, and Planes supplies repeatable random planes for
 * larger pictures. The adapters for vpx and Theora pictures must give the same bytes as the direct
 * call. The last part runs the scalar converter and a vector kernel on the same input and demands
 * equal bytes; a kernel the CPU lacks is skipped.
 */
#include "anim/video/TheoraStream.h"
#include "anim/video/Video.h"
#include "anim/video/YuvConvert.h"

#include <gtest/gtest.h>
#include <vpx/vpx_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace kw::graphics;

namespace {

struct Bgr {
    int b, g, r;
};

// One pixel of a uniform picture.
Bgr ConvertOne(uint8_t y, uint8_t u, uint8_t v) {
    uint8_t out[2 * 2 * 4];
    const uint8_t yp[4] = {y, y, y, y}, up[1] = {u}, vp[1] = {v};
    // One chroma sample covers the whole 2 × 2 block. This call does not write the alpha bytes of
    // out, so just the three colour bytes may be read from it.
    ConvertYuvToBgra(out, 2, 2, 2, 1, 1, yp, up, vp);
    return {out[0], out[1], out[2]};
}

// A picture with planes of random bytes.
struct Planes {
    int width, height, chromaWidth, chromaHeight;
    std::vector<uint8_t> y, u, v, a;
    // Chroma is half size rounded up, so width 7 has 4 chroma columns. Rows are stored without
    // padding, so the strides equal the widths.
    Planes(int w, int h, unsigned seed) : width(w), height(h), chromaWidth((w + 1) / 2), chromaHeight((h + 1) / 2) {
        std::mt19937 rng(seed);
        auto fill = [&](std::vector<uint8_t>& p, size_t n) {
            p.resize(n);
            for (auto& b : p) b = uint8_t(rng());
        };
        fill(y, size_t(w) * h);
        fill(a, size_t(w) * h);
        fill(u, size_t(chromaWidth) * chromaHeight);
        fill(v, size_t(chromaWidth) * chromaHeight);
    }
};

}  // namespace

TEST(VideoConvert, YuvTriplesGiveTheBt601VideoRangeReferenceColours) {
    struct Case {
        uint8_t y, u, v;
        Bgr expected;
    };
    // The grey entries show truncation and clamping: with the luma factor 9535 and a scale of
    // 8192, 235 gives 219 × 9535 / 8192 = 254.9, cut to 254, and 236 gives 256.07, clamped to 255.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},       {235, 128, 128, {254, 254, 254}}, {236, 128, 128, {255, 255, 255}},
        {81, 90, 240, {0, 0, 254}},      {145, 54, 34, {0, 255, 0}},       {41, 240, 110, {255, 0, 0}},
        {128, 128, 128, {130, 130, 130}}, {0, 0, 0, {0, 135, 0}},          {255, 255, 255, {255, 125, 255}},
        {255, 0, 255, {19, 225, 255}},
    };
    for (const Case& c : cases) {
        Bgr got = ConvertOne(c.y, c.u, c.v);
        EXPECT_EQ(got.b, c.expected.b) << "y " << int(c.y) << " u " << int(c.u) << " v " << int(c.v);
        EXPECT_EQ(got.g, c.expected.g) << "y " << int(c.y) << " u " << int(c.u) << " v " << int(c.v);
        EXPECT_EQ(got.r, c.expected.r) << "y " << int(c.y) << " u " << int(c.u) << " v " << int(c.v);
    }
}

// Terms are cut toward zero on both sides of the centre, so 17 and 15 give the same size with
// opposite sign. The green terms are positive above 128 and have to be subtracted from luma, which
// is how the triple (0, 0, 0) ends up green.
TEST(VideoConvert, TableFactorsAreTheScaledCoefficientsTruncated) {
    EXPECT_EQ(yuv::LumaTerm(17), 9535);
    EXPECT_EQ(yuv::LumaTerm(15), -9535);
    EXPECT_EQ(yuv::RedFromV(129), 13074);
    EXPECT_EQ(yuv::GreenFromU(129), 3203);
    EXPECT_EQ(yuv::GreenFromV(127), -6660);
    // The product is truncated, not the factor: 16531.956 × 127 gives 2099558, while 16531 × 127
    // would give 2099437.
    EXPECT_EQ(yuv::BlueFromU(255), int32_t(16531.956 * 127));
}

TEST(VideoConvert, AlphaLumaStretchesVideoRangeToFullOpacity) {
    // The values follow (luma - 16) × 255 / 219, truncated and clamped: 126 gives 110 × 255 / 219
    // = 128.08, so 128, and 234 gives 253.8, so 253.
    const std::pair<int, int> cases[] = {{0, 0}, {16, 0}, {17, 1}, {126, 128}, {234, 253}, {235, 255}, {255, 255}};
    for (auto [luma, alpha] : cases) EXPECT_EQ(yuv::AlphaFromLuma(uint8_t(luma)), alpha) << "luma " << luma;

    uint8_t out[2 * 2 * 4] = {};
    const uint8_t y[4] = {16, 17, 126, 235}, u[1] = {128}, v[1] = {128};
    ConvertYuvToBgraWithAlpha(out, 2, 2, 2, 1, 1, y, u, v, 2, y);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 1);
    EXPECT_EQ(out[11], 128);
    EXPECT_EQ(out[15], 255);
}

TEST(VideoConvert, OpaqueConverterLeavesTheAlphaBytesAlone) {
    Planes p(6, 4, 1);
    std::vector<uint8_t> out(6 * 4 * 4, 0x5A);
    ConvertYuvToBgra(out.data(), 6, 4, 6, 3, 3, p.y.data(), p.u.data(), p.v.data());
    for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 0x5A) << "pixel " << i / 4;
}

TEST(VideoConvert, OddWidthMatchesThePairwisePathAndChromaRowsServeTwoRows) {
    // A 7-wide picture converts like the first 7 columns of the same planes
    // at width 8 (same chroma), and every chroma sample colours a 2x2 block.
    Planes p(8, 6, 2);
    std::vector<uint8_t> even(8 * 6 * 4), odd(7 * 6 * 4);
    ConvertYuvToBgraWithAlpha(even.data(), 8, 6, 8, 4, 4, p.y.data(), p.u.data(), p.v.data(), 8, p.a.data());
    // Width 7 with luma stride 8: the last column has no partner and uses the fourth chroma sample
    // alone. The output has no padding, so its rows are 28 bytes apart, not 32.
    ConvertYuvToBgraWithAlpha(odd.data(), 7, 6, 8, 4, 4, p.y.data(), p.u.data(), p.v.data(), 8, p.a.data());
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(odd[(r * 7 + x) * 4 + c], even[(r * 8 + x) * 4 + c]) << "row " << r << " x " << x;

    // Pixel by pixel from the definition's chroma indexing.
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 8; ++x) {
            // Row 3, column 5 takes chroma row 1, column 2, at index 1 × 4 + 2 = 6.
            Bgr ref = ConvertOne(p.y[size_t(r) * 8 + x], p.u[size_t(r / 2) * 4 + x / 2], p.v[size_t(r / 2) * 4 + x / 2]);
            const uint8_t* px = &even[(size_t(r) * 8 + x) * 4];
            ASSERT_EQ(px[0], ref.b) << "row " << r << " x " << x;
            ASSERT_EQ(px[1], ref.g);
            ASSERT_EQ(px[2], ref.r);
            ASSERT_EQ(px[3], yuv::AlphaFromLuma(p.a[size_t(r) * 8 + x]));
        }
}

TEST(VideoConvert, BottomUpPlanesWithNegativeStridesReadTheRightRows) {
    Planes p(4, 4, 3);
    std::vector<uint8_t> topDown(4 * 4 * 4), bottomUp(4 * 4 * 4);
    ConvertYuvToBgra(topDown.data(), 4, 4, 4, 2, 2, p.y.data(), p.u.data(), p.v.data());
    // The same planes addressed from their last row upwards give the picture
    // flipped.
    ConvertYuvToBgra(bottomUp.data(), 4, 4, -4, -2, -2, p.y.data() + 12, p.u.data() + 2, p.v.data() + 2);
    // Output row 0 reads luma row 3 and chroma row 1; row 2 reads luma row 1 and chroma row 0.
    // Flipping by pairs works because the height is even.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 16; ++i) {
            // Row r of the flipped picture uses luma row 3 - r; chroma rows
            // are shared by pairs, so they flip as pairs too.
            Bgr ref = ConvertOne(p.y[size_t(3 - r) * 4 + i / 4], p.u[size_t(1 - r / 2) * 2 + (i / 4) / 2],
                                 p.v[size_t(1 - r / 2) * 2 + (i / 4) / 2]);
            if (i % 4 != 0) continue;
            const uint8_t* px = &bottomUp[size_t(r) * 16 + i];
            ASSERT_EQ(px[0], ref.b) << "row " << r;
            ASSERT_EQ(px[2], ref.r) << "row " << r;
        }
}

TEST(VideoConvert, DecoderAdaptersPassSizesPlanesAndStrides) {
    Planes p(6, 4, 4);
    // A stride wider than the picture must be honoured.
    std::vector<uint8_t> y(10 * 4), u(5 * 2), v(5 * 2), a(10 * 4);
    // The rows are copied into wider ones whose padding stays 0, so an adapter that took the width
    // for the stride would read wrong samples.
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 6; ++x) {
            y[size_t(r) * 10 + x] = p.y[size_t(r) * 6 + x];
            a[size_t(r) * 10 + x] = p.a[size_t(r) * 6 + x];
        }
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x) {
            u[size_t(r) * 5 + x] = p.u[size_t(r) * 3 + x];
            v[size_t(r) * 5 + x] = p.v[size_t(r) * 3 + x];
        }
    std::vector<uint8_t> direct(6 * 4 * 4), viaVpx(6 * 4 * 4), viaTheora(6 * 4 * 4);
    ConvertYuvToBgraWithAlpha(direct.data(), 6, 4, 6, 3, 3, p.y.data(), p.u.data(), p.v.data(), 6, p.a.data());

    vpx_image_t colour{}, alpha{};
    colour.fmt = alpha.fmt = VPX_IMG_FMT_I420;
    colour.d_w = alpha.d_w = 6;
    colour.d_h = alpha.d_h = 4;
    colour.planes[VPX_PLANE_Y] = y.data();
    colour.planes[VPX_PLANE_U] = u.data();
    colour.planes[VPX_PLANE_V] = v.data();
    colour.stride[VPX_PLANE_Y] = 10;
    colour.stride[VPX_PLANE_U] = colour.stride[VPX_PLANE_V] = 5;
    // Only the luma plane of the alpha image is set; its chroma pointers stay null, so the adapter
    // must not read them.
    alpha.planes[VPX_PLANE_Y] = a.data();
    alpha.stride[VPX_PLANE_Y] = 10;
    ConvertVpxImageWithAlpha(viaVpx.data(), &colour, &alpha);
    EXPECT_EQ(viaVpx, direct);

    yuv_buffer tc{}, ta{};
    tc.y_width = ta.y_width = 6;
    tc.y_height = ta.y_height = 4;
    tc.y_stride = ta.y_stride = 10;
    tc.uv_width = 3;
    tc.uv_height = 2;
    tc.uv_stride = 5;
    tc.y = y.data();
    tc.u = u.data();
    tc.v = v.data();
    ta.y = a.data();
    ConvertTheoraBufferWithAlpha(viaTheora.data(), &tc, &ta);
    EXPECT_EQ(viaTheora, direct);

    // Pictures of different sizes are not combined.
    std::vector<uint8_t> untouched(6 * 4 * 4, 7);
    // First the width differs, 4 against 6, then for Theora the height, 2 against 4. The output
    // must keep its fill of 7, so sizes have to be compared before a pixel is written.
    alpha.d_w = 4;
    ConvertVpxImageWithAlpha(untouched.data(), &colour, &alpha);
    ta.y_height = 2;
    ConvertTheoraBufferWithAlpha(untouched.data(), &tc, &ta);
    EXPECT_EQ(untouched, std::vector<uint8_t>(6 * 4 * 4, 7));
}

// ---------------------------------------------------------------- vector kernels

namespace {

class VideoConvertKernel : public ::testing::TestWithParam<yuv::Kernel> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the kernel's instructions are not
        // executed on a CPU without them.
        if (!yuv::IsSupported(GetParam())) GTEST_SKIP() << "the CPU lacks this kernel";
    }
};

// gtest requires parameter names to be unique within a suite, so another kernel in the list needs
// its own name here.
std::string KernelName(const ::testing::TestParamInfo<yuv::Kernel>& info) {
    return info.param == yuv::Kernel::Avx2 ? "Avx2" : "Avx512";
}

}  // namespace

TEST_P(VideoConvertKernel, EveryLumaChromaTripleGivesTheScalarBytes) {
    // One picture per v: chroma row c holds u = c, each pair of luma rows
    // runs through all 256 values (forwards, then backwards), so every
    // (y, u, v) meets every vector lane; the alpha plane is the luma plane.
    constexpr int kW = 256, kH = 512;
    std::vector<uint8_t> y(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size());
    for (int r = 0; r < kH; ++r)
        for (int x = 0; x < kW; ++x) y[size_t(r) * kW + x] = uint8_t(r & 1 ? 255 - x : x);
    for (int c = 0; c < kH / 2; ++c)
        for (int x = 0; x < kW / 2; ++x) u[size_t(c) * (kW / 2) + x] = uint8_t(c);
    std::vector<uint8_t> want(size_t(kW) * kH * 4), got(want.size());
    // Each picture has 256 × 512 pixels, so every pair of y and u occurs twice; the 256 values of
    // v then cover all 256 × 256 × 256 triples, both opaque and with alpha.
    for (int vv = 0; vv < 256; ++vv) {
        std::fill(v.begin(), v.end(), uint8_t(vv));
        for (const uint8_t* alpha : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(y.data())}) {
            // Both buffers get the same fill before each pass, so alpha bytes left alone by the
            // opaque path compare equal and results of the previous pass cannot hide a skipped
            // pixel.
            std::fill(want.begin(), want.end(), uint8_t(0xA5));
            std::fill(got.begin(), got.end(), uint8_t(0xA5));
            yuv::ConvertUsing(yuv::Kernel::Scalar, want.data(), kW, kH, kW, kW / 2, kW / 2, y.data(), u.data(),
                              v.data(), kW, alpha);
            yuv::ConvertUsing(GetParam(), got.data(), kW, kH, kW, kW / 2, kW / 2, y.data(), u.data(), v.data(), kW,
                              alpha);
            if (got != want) {
                // The buffers differ here, so the search ends inside them. Byte 1029, for example,
                // is pixel 257: row 1, column 1, byte 1.
                size_t i = 0;
                while (got[i] == want[i]) ++i;
                const size_t px = i / 4, r = px / kW, x = px % kW;
                FAIL() << "v " << vv << (alpha ? " with alpha" : " opaque") << ": y " << int(y[r * kW + x])
                       << " u " << int(u[(r / 2) * (kW / 2) + x / 2]) << " byte " << i % 4 << " is " << int(got[i])
                       << ", scalar gives " << int(want[i]);
            }
        }
    }
}

TEST_P(VideoConvertKernel, OddSizesPaddedAndNegativeStridesGiveTheScalarBytes) {
    struct Size {
        int w, h;
    };
    // Around the 16- and 32-pixel blocks, with odd tails and odd heights.
    const Size sizes[] = {{1, 1}, {2, 3}, {15, 3}, {16, 2}, {17, 5}, {31, 7}, {32, 1}, {33, 4},
                          {47, 3}, {63, 9}, {64, 2}, {65, 5}, {97, 11}, {255, 3}, {1023, 4}};
    unsigned seed = 100;
    for (const Size& s : sizes) {
        const int cw = (s.w + 1) / 2, ch = (s.h + 1) / 2;
        // Strides wider than the picture; planes stored top-down.
        const int ys = s.w + 5, cs = cw + 3;
        // The padded stride is passed as the width, which gives y and a full rows with random
        // padding. The chroma planes come out for another stride, 11 columns instead of 12 for
        // width 17, so they are resized and filled again.
        Planes p(ys, s.h, seed++);
        p.u.resize(size_t(cs) * ch);
        p.v.resize(size_t(cs) * ch);
        std::mt19937 rng(seed++);
        for (auto& b : p.u) b = uint8_t(rng());
        for (auto& b : p.v) b = uint8_t(rng());
        std::vector<uint8_t> canvas(size_t(s.w) * s.h * 4);
        for (auto& b : canvas) b = uint8_t(rng());
        for (bool bottomUp : {false, true}) {
            const int sign = bottomUp ? -1 : 1;
            // Bottom-up starts at the first byte of the last row, for 17 × 5 at 4 × 22 = 88, and
            // the negative stride walks back to row 0.
            const uint8_t* y0 = p.y.data() + (bottomUp ? size_t(s.h - 1) * ys : 0);
            const uint8_t* a0 = p.a.data() + (bottomUp ? size_t(s.h - 1) * ys : 0);
            const uint8_t* u0 = p.u.data() + (bottomUp ? size_t(ch - 1) * cs : 0);
            const uint8_t* v0 = p.v.data() + (bottomUp ? size_t(ch - 1) * cs : 0);
            for (const uint8_t* alpha : {static_cast<const uint8_t*>(nullptr), a0}) {
                std::vector<uint8_t> want = canvas, got = canvas;
                yuv::ConvertUsing(yuv::Kernel::Scalar, want.data(), s.w, s.h, sign * ys, sign * cs, sign * cs, y0,
                                  u0, v0, sign * ys, alpha);
                yuv::ConvertUsing(GetParam(), got.data(), s.w, s.h, sign * ys, sign * cs, sign * cs, y0, u0, v0,
                                  sign * ys, alpha);
                ASSERT_EQ(got, want) << s.w << "x" << s.h << (bottomUp ? " bottom-up" : " top-down")
                                     << (alpha ? " with alpha" : " opaque");
            }
        }
    }
}

// Scalar is left out because it is the reference the others are compared with.
INSTANTIATE_TEST_SUITE_P(Vector, VideoConvertKernel, ::testing::Values(yuv::Kernel::Avx2, yuv::Kernel::Avx512),
                         KernelName);
