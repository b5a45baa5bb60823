// PNG and JPEG decoding (every PNG kind to its expected pixels, truncation,
// refused kinds), the choice of decoder by extension, and the PVR and
// ".pvrlzo" containers (pixel types, tags, sizes checked against the file,
// the LZO buffer boundary).

#include "graphics/ImageDecoders.h"
#include "graphics/PvrImageContainer.h"
#include "../core/TestFolder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, while Clang answers through
// __has_feature. The Clang query sits in a nested #if because a compiler without __has_feature
// could not parse the call on the same line as the defined check.
#define KW_HAVE_MALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_HAVE_MALLOC_HOOKS 1
#endif
#endif
#ifdef KW_HAVE_MALLOC_HOOKS
#include <atomic>
// The sanitizer runtime's allocation hooks (not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

using namespace kw::misc::imagelib;
namespace pvr = kw::graphics::pvrimagecontainer;

namespace {

// 3 × 2 fixture: opaque colours, a half-transparent one and a clear one.
const std::vector<uint32_t> kPixels = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00000000, 0xFF102030, 0xFFFFFFFF};
// The pointer borrows the string's storage, so the string must outlive every use of it and must
// not be changed meanwhile.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One PNG kind: input goes to the encoder and expected must come out of the decoder. The two
// differ only where the file kind cannot hold what the input has.
struct PngCase {
    const char* name;
    PngEncodeOptions options;
    std::vector<uint32_t> input;
    std::vector<uint32_t> expected;
};

std::vector<PngCase> PngCases() {
    // An RGB file has no alpha to store, so its input is opaque throughout. With kPixels,
    // 0x800000FF would come back as 0xFF0000FF and the comparison would need a second list.
    std::vector<uint32_t> opaque = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFF102030, 0xFFFFFFFF};
    std::vector<uint32_t> grayIn = {0xFF101010, 0x80202020, 0x00FFFFFF, 0xFF000000, 0xFFF0F0F0, 0xFF7F7F7F};
    // The same grays after the alpha is lost: 0x80202020 comes back as 0xFF202020, and the fully
    // clear 0x00FFFFFF as opaque white.
    std::vector<uint32_t> grayOpaque = {0xFF101010, 0xFF202020, 0xFFFFFFFF, 0xFF000000, 0xFFF0F0F0, 0xFF7F7F7F};
    PngEncodeOptions rgba, rgb, palette, gray, grayAlpha, rgba16, interlaced;
    rgb.colorType = 2;
    palette.colorType = 3;
    // The palette holds each colour of kPixels, including the half-transparent and the clear one,
    // so the input has an exact entry for every pixel and nothing is approximated.
    palette.palette = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00000000, 0xFF102030, 0xFFFFFFFF};
    gray.colorType = 0;
    grayAlpha.colorType = 4;
    rgba16.bitDepth = 16;
    interlaced.interlaced = true;
    return {
        {"rgba", rgba, kPixels, kPixels},
        {"rgb gets alpha 255", rgb, opaque, opaque},
        {"palette with transparency", palette, kPixels, kPixels},
        {"gray gets R = G = B", gray, grayIn, grayOpaque},
        {"gray with alpha", grayAlpha, grayIn, grayIn},
        {"16-bit channels reduced to 8", rgba16, kPixels, kPixels},
        {"interlaced", interlaced, kPixels, kPixels},
    };
}

TEST(PngDecoder, EveryKindDecodesToTheExpectedArgbPixels) {
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        std::string file;
        ASSERT_TRUE(EncodePng(c.input.data(), 3, 2, c.options, file));
        CPNGDecoder decoder;
        int32_t w = 0, h = 0;
        // The size is read first and the same decoder then decodes from the start of the file, so
        // reading the size must not leave the decoder part-way through the data.
        ASSERT_TRUE(decoder.ReadInfoFromMemory(Bytes(file), file.size(), &w, &h));
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        DecodedImage image;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), &image));
        // The size checks are ASSERTs because the comparison below reads six pixels. Going on with
        // a smaller picture would read past its end.
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.format, 3u);
        EXPECT_EQ(std::vector<uint32_t>(image.pixels, image.pixels + 6), c.expected);
    }
}

TEST(PngDecoder, InterlacedPictureLargerThanOnePassMatchesTheProgressiveOne) {
    // Adam7 interlacing works on 8 × 8 blocks. A 3 × 2 picture leaves some of the seven passes
    // empty, while 37 × 23 fills them all and, being no multiple of 8, also has partial blocks at
    // the right and bottom edges.
    const int w = 37, h = 23;
    std::vector<uint32_t> px(size_t(w) * h);
    // Multiplying the index scatters the colours, so a misplaced pixel shows up as a mismatch.
    // Index 1 gives 0x9E3779B1, shifted to 0x9E3779, and with the alpha forced to 255 the pixel is
    // 0xFF9E3779.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    PngEncodeOptions options;
    options.interlaced = true;
    std::string file;
    ASSERT_TRUE(EncodePng(px.data(), w, h, options, file));
    DecodedImage image;
    // The decoder is a temporary that is gone after this statement, yet the pixels are read below:
    // they belong to the DecodedImage.
    ASSERT_TRUE(CPNGDecoder().DecodeFromMemory(Bytes(file), file.size(), &image));
    EXPECT_EQ(std::vector<uint32_t>(image.pixels, image.pixels + px.size()), px);
}

TEST(PngDecoder, TruncatedOrDamagedFileFailsWithReadErrorAndNoPixels) {
    std::string file;
    ASSERT_TRUE(EncodePng(kPixels.data(), 3, 2, {}, file));
    // The cuts fall before any data, one byte short of the 8-byte signature, inside the IHDR data,
    // and in the middle. The last one removes the 12-byte IEND chunk and one more byte, so the
    // chunk before it is damaged too.
    for (size_t cut : {size_t(0), size_t(7), size_t(20), file.size() / 2, file.size() - 13}) {
        SCOPED_TRACE(cut);
        CPNGDecoder decoder;
        DecodedImage image;
        EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(file), cut, &image));
        EXPECT_EQ(image.pixels, nullptr);
    }
    CPNGDecoder decoder;
    DecodedImage image;
    EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(file), file.size() / 2, &image));
    EXPECT_STREQ(decoder.GetError(), "Read Error");
    // A null pointer is refused even when the length given with it is not zero.
    EXPECT_FALSE(decoder.DecodeFromMemory(nullptr, 100, &image));
}

// The CRC of a PNG chunk over its type and data.
uint32_t PngCrc(const std::string& typeAndData) {
    // The register starts with all bits set and is inverted at the end, as the PNG standard asks.
    // libpng checks the stored value, so both steps have to match.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : typeAndData) {
        crc ^= c;
        // One bit per turn, without a branch: 0 - (crc & 1) is all ones when the low bit is set
        // and zero otherwise, so the constant is XORed in only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}
// Overwrites four bytes, highest first, and never grows the string, so at + 4 must not exceed its
// size. 60000 is 0x0000EA60 and is stored as 00 00 EA 60.
void PutBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}
std::string Be32(uint32_t v) {
    std::string s(4, '\0');
    PutBe32(s, 0, v);
    return s;
}

TEST(PngDecoder, HugeDeclaredSizeIsRefusedBeforeAllocating) {
    struct Case {
        uint32_t width, height;
        // The 3 × 2 case is the control: it shows that the patched header is still valid. A side
        // of 60000 is refused although the picture has only 120000 pixels, and 8000 × 8000 would
        // need 256 million bytes at four bytes a pixel.
        bool accepted;
    } cases[] = {{3, 2, true}, {60000, 2, false}, {2, 60000, false}, {8000, 8000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string file;
        ASSERT_TRUE(EncodePng(kPixels.data(), 3, 2, {}, file));
        // IHDR data at 16..28, its CRC right after: a valid header of the size.
        PutBe32(file, 16, c.width);
        PutBe32(file, 20, c.height);
        // The CRC covers the 4-byte type at 12 and the 13 data bytes, 17 in all, and must be
        // computed after both sizes are written. With a stale CRC the file would be refused for
        // damage and the size limit would not be exercised.
        PutBe32(file, 29, PngCrc(file.substr(12, 17)));
        CPNGDecoder decoder;
        int32_t w = 0, h = 0;
        EXPECT_EQ(decoder.ReadInfoFromMemory(Bytes(file), file.size(), &w, &h), c.accepted) << decoder.GetError();
        DecodedImage image;
        EXPECT_EQ(decoder.DecodeFromMemory(Bytes(file), file.size(), &image), c.accepted) << decoder.GetError();
        EXPECT_EQ(image.pixels != nullptr, c.accepted);
    }
}

#ifdef KW_HAVE_MALLOC_HOOKS
// Atomic because the allocation hook runs on whichever thread allocates.
std::atomic<size_t> g_LargestMalloc{0};
std::atomic<bool> g_WatchMalloc{false};
// Runs inside every allocation of the process, so it must not allocate itself or it would call
// itself again. It records only the largest request seen while watching is on.
void WatchMalloc(const volatile void*, size_t size) {
    if (!g_WatchMalloc) return;
    size_t seen = g_LargestMalloc.load();
    // A failed exchange reloads seen with the current maximum, so the loop ends as soon as this
    // size is stored or another thread has stored one at least as large.
    while (size > seen && !g_LargestMalloc.compare_exchange_weak(seen, size)) {}
}
void IgnoreFree(const volatile void*) {}
#endif

TEST(PngDecoder, ChunkClaimingGigabytesIsNeverAllocated) {
#ifndef KW_HAVE_MALLOC_HOOKS
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    // The static makes the installation happen once per process, even when the test is repeated.
    // The function returns 0 when it could not install the hooks.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(WatchMalloc, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    std::string file = "\x89PNG\r\n\x1a\n";
    // The explicit length of 5 is needed because the literal contains zero bytes. Built from the
    // bare pointer, the string would end after the first two bytes and IHDR would be too short.
    std::string ihdr = "IHDR" + Be32(1) + Be32(1) + std::string("\x08\x06\x00\x00\x00", 5);
    file += Be32(13) + ihdr + Be32(PngCrc(ihdr));
    // A text chunk that claims 1.9 GB and holds a few bytes.
    file += Be32(0x71000000u) + "tEXtComment" + std::string(200, 'x');
    for (bool infoOnly : {true, false}) {
        SCOPED_TRACE(infoOnly ? "size only" : "decode");
        // The maximum is cleared for each round, and watching is on only around the decoder call,
        // so allocations made by the test framework do not count.
        g_LargestMalloc = 0;
        g_WatchMalloc = true;
        int32_t w = 0, h = 0;
        DecodedImage image;
        bool ok = infoOnly ? CPNGDecoder().ReadInfoFromMemory(Bytes(file), file.size(), &w, &h)
                           : CPNGDecoder().DecodeFromMemory(Bytes(file), file.size(), &image);
        g_WatchMalloc = false;
        EXPECT_FALSE(ok);
        // 16 MiB leaves room for the decoder's ordinary working memory and is still more than a
        // hundred times below the length the chunk claims.
        EXPECT_LT(g_LargestMalloc.load(), size_t(16) << 20);
    }
#endif
}

// Red follows x and green follows y in steps of 4, with a fixed blue, which is smooth enough for
// JPEG to keep closely. Sides must not exceed 64: 63 * 4 is 252, but 64 * 4 is 256 and would spill
// into the next channel.
std::vector<uint32_t> Gradient(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40;
    return px;
}

// Compares all four channels, alpha included. The bytes are turned into int before subtracting so
// that a negative difference does not wrap around.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(JpegDecoder, RgbAndGrayDecodeToOpaqueRgbPixels) {
    const int w = 32, h = 16;
    auto px = Gradient(w, h);
    for (bool gray : {false, true}) {
        SCOPED_TRACE(gray ? "gray" : "rgb");
        std::string file;
        ASSERT_TRUE(EncodeJpeg(px.data(), w, h, 95, gray, file));
        int32_t iw = 0, ih = 0;
        ASSERT_TRUE(CJPEGDecoder().ReadInfoFromMemory(Bytes(file), file.size(), &iw, &ih));
        EXPECT_EQ(iw, w);
        EXPECT_EQ(ih, h);
        DecodedImage image;
        ASSERT_TRUE(CJPEGDecoder().DecodeFromMemory(Bytes(file), file.size(), &image));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (size_t i = 0; i < px.size(); ++i) {
            uint32_t p = image.pixels[i];
            ASSERT_EQ(p >> 24, 0xFFu);
            if (gray) {
                ASSERT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF);
                ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
                // The gray file is expected to carry the red channel, not a weighted mix of the
                // three. Multiplying by 0x010101 copies the byte into R, G and B: 0x7C becomes
                // 0x7C7C7C.
                ASSERT_TRUE(Near(p, 0xFF000000u | (px[i] >> 16 & 0xFF) * 0x010101u, 8)) << i;
            } else {
                // The tolerance is wider than for gray because a colour JPEG also loses precision
                // in its colour conversion and its chroma channels.
                ASSERT_TRUE(Near(p, px[i], 12)) << i;
            }
        }
    }
}

TEST(JpegDecoder, TruncatedFileStillDecodesToTheFullSize) {
    auto px = Gradient(64, 64);
    std::string file;
    ASSERT_TRUE(EncodeJpeg(px.data(), 64, 64, 90, false, file));
    DecodedImage image;
    // Unlike a cut PNG, a JPEG that ends early after its header counts as a success: the picture
    // has its full size, and the pixels of the missing part are not checked here.
    ASSERT_TRUE(CJPEGDecoder().DecodeFromMemory(Bytes(file), file.size() * 2 / 3, &image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // Cut inside the header: nothing to decode.
    EXPECT_FALSE(CJPEGDecoder().DecodeFromMemory(Bytes(file), 40, &image));
    EXPECT_FALSE(CJPEGDecoder().DecodeFromMemory(Bytes(file), 0, &image));
}

TEST(JpegDecoder, FourComponentPictureIsRefused) {
    // A CMYK JPEG made with the library itself.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // problems through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null pointer and zero size the library allocates the buffer with malloc and may
    // replace it as it grows. mem and size are final only after jpeg_finish_compress, and the
    // caller frees the buffer.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 4;
    // Must be set before jpeg_set_defaults, which derives the colour space of the file from it.
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // One row is 8 pixels of 4 samples, 32 in all. The same row is written eight times, and
    // jpeg_write_scanlines advances next_scanline.
    std::vector<JSAMPLE> row(32, 100);
    while (c.next_scanline < 8) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    DecodedImage image;
    EXPECT_FALSE(CJPEGDecoder().DecodeFromMemory(mem, size, &image));
    EXPECT_EQ(image.pixels, nullptr);
    // The size alone is not given for it either.
    int32_t iw = -1, ih = -1;
    EXPECT_FALSE(CJPEGDecoder().ReadInfoFromMemory(mem, size, &iw, &ih));
    // A refusal leaves the caller's size variables as they were.
    EXPECT_EQ(iw, -1);
    std::free(mem);
}

// Decoding into the caller's buffer gives the allocating decode's pixels and
// size; a buffer one pixel short is refused without writing past it, and a
// failed decode does not free the caller's memory (ASan would report it).
TEST(ImageDecoderBase, DecodeIntoCallerBufferMatchesAndRefusesTooSmallBuffer) {
    const int w = 37, h = 23;
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    std::string png, jpeg;
    ASSERT_TRUE(EncodePng(px.data(), w, h, {}, png));
    ASSERT_TRUE(EncodeJpeg(px.data(), w, h, 90, false, jpeg));
    for (bool isPng : {true, false}) {
        SCOPED_TRACE(isPng ? "png" : "jpeg");
        const std::string& file = isPng ? png : jpeg;
        CPNGDecoder pngDecoder;
        CJPEGDecoder jpegDecoder;
        // The cast gives both arms of the conditional the common base type. Two sibling classes
        // have no common type of their own, so without it the expression would not compile.
        CImageDecoder& decoder = isPng ? static_cast<CImageDecoder&>(pngDecoder) : jpegDecoder;
        DecodedImage image;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), &image));
        const std::vector<uint32_t> expected(image.pixels, image.pixels + px.size());
        // One guard pixel follows the 851 of the picture. The capacity passed below is counted in
        // pixels, not bytes, and leaves the guard out, so any write past the end changes it.
        std::vector<uint32_t> buffer(px.size() + 1, 0xDEADBEEFu);
        // The second round shows that a decoder can be used again for another decode into a
        // buffer.
        for (int round = 0; round < 2; ++round) {
            int32_t iw = 0, ih = 0;
            ASSERT_TRUE(decoder.DecodeIntoFromMemory(Bytes(file), file.size(), buffer.data(), px.size(), &iw, &ih));
            EXPECT_EQ(iw, w);
            EXPECT_EQ(ih, h);
            EXPECT_EQ(std::vector<uint32_t>(buffer.begin(), buffer.end() - 1), expected);
            EXPECT_EQ(buffer.back(), 0xDEADBEEFu);
        }
        std::vector<uint32_t> small(px.size() - 1);
        int32_t iw = 0, ih = 0;
        EXPECT_FALSE(decoder.DecodeIntoFromMemory(Bytes(file), file.size(), small.data(), small.size(), &iw, &ih));
        // Only PNG is tried with a cut file, because a JPEG cut after its header may still decode
        // successfully.
        if (isPng) {
            EXPECT_FALSE(decoder.DecodeIntoFromMemory(Bytes(file), file.size() / 3, buffer.data(), px.size(), &iw, &ih));
        }
        // The decoder allocates again after a decode into a buffer.
        DecodedImage again;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), &again));
        EXPECT_EQ(std::vector<uint32_t>(again.pixels, again.pixels + px.size()), expected);
    }
}

TEST(ImageDecoderBase, ReadCopiesWhatRemainsAndNothingPastTheEnd) {
    struct Probe : CImageDecoder {
        void Set(const uint8_t* d, size_t n) { SetMemory(d, n); }
    } probe;
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    uint8_t out[8] = {};
    // Before any memory is set there is nothing to read, so the result is 0 and not an error or a
    // crash.
    EXPECT_EQ(probe.Read(out, 4), 0u);
    probe.Set(data, 5);
    // A null target or a zero count must not move the read position: the read of 3 below still
    // starts at the first byte.
    EXPECT_EQ(probe.Read(nullptr, 4), 0u);
    EXPECT_EQ(probe.Read(out, 0), 0u);
    EXPECT_EQ(probe.Read(out, 3), 3u);
    // Eight bytes are asked for where only two remain and only five fit in out, so copying the
    // requested count instead of the remaining one would overrun both arrays.
    EXPECT_EQ(probe.Read(out + 3, 8), 2u);
    EXPECT_EQ(probe.Read(out, 1), 0u);
    EXPECT_EQ(out[4], 5);
}

// Runs each test inside a fresh folder so that plain relative names can be used. The working
// directory belongs to the whole process, so these tests cannot run in parallel threads.
class FileDecoders : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = kw::test::MakeTestFolder();
        // getcwd returns the buffer it was given on success and null on failure, for instance when
        // the path does not fit.
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(m_Folder.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_Old), 0); }
    std::filesystem::path m_Folder;
    char m_Old[4096];
};

TEST_F(FileDecoders, ExtensionChoosesTheDecoderWithoutCaseAndRefusesOthers) {
    std::string png;
    ASSERT_TRUE(EncodePng(kPixels.data(), 3, 2, {}, png));
    std::string jpg;
    ASSERT_TRUE(EncodeJpeg(kPixels.data(), 3, 2, 90, false, jpg));
    // All of these hold the same valid PNG, so the refusals below show that the PNG decoder is not
    // picked by looking at the contents.
    for (const char* name : {"a.PNG", "b.png", "c.jpeg", "d.bmp", "nodot"}) kw::test::WriteFileText(name, png);
    kw::test::WriteFileText("e.JPG", jpg);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ReadImageInfo("a.PNG", &w, &h));
    EXPECT_EQ(w, 3);
    DecodedImage image;
    EXPECT_TRUE(DecodeImageFile("b.png", &image));
    EXPECT_TRUE(DecodeImageFile("e.JPG", &image));
    EXPECT_EQ(image.height, 2);
    for (const char* name : {"c.jpeg", "d.bmp", "nodot", "missing.png"}) {
        EXPECT_FALSE(ReadImageInfo(name, &w, &h)) << name;
        EXPECT_FALSE(DecodeImageFile(name, &image)) << name;
    }
}

TEST_F(FileDecoders, JpegWriterWritesAPictureTheDecoderReadsBack) {
    auto px = Gradient(16, 8);
    // A quality of 400 lies above JPEG's scale of 100 and must still produce a readable file.
    ASSERT_TRUE(WriteJpegFile(u"w.jpg", px.data(), 16, 8, 400));
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile("w.jpg", &image));
    EXPECT_EQ(image.width, 16);
    // Pixel 17 of a picture 16 wide is x = 1, y = 1, so this also checks the row order. Its source
    // value is 0xFF040440.
    EXPECT_TRUE(Near(image.pixels[17], px[17], 6));
    EXPECT_FALSE(WriteJpegFile(u"no/such/folder/w.jpg", px.data(), 16, 8, 90));
}

TEST(Downscale, BoxFilterAveragesEachChannel) {
    std::vector<uint32_t> src = {0xFF000000, 0x01020304, 0x00FFFFFF, 0x03060810,
                                 0xFF000000, 0x01020304, 0x00FFFFFF, 0x03060810};
    std::vector<uint32_t> dst(2, 0xDEADBEEF);
    DownscaleArgb(src.data(), 4, 2, dst.data(), 2, 1);
    // Each target pixel averages a 2 × 2 block, and fractions are dropped. Alpha is (255 + 1) * 2
    // / 4 = 128, green is (0 + 3) * 2 / 4 = 1.5 and becomes 1. In the second pixel red is (255 +
    // 6) / 2 = 130.5 and becomes 0x82.
    EXPECT_EQ(dst[0], 0x80010102u);
    EXPECT_EQ(dst[1], 0x01828387u);
    // A target of no size must return without dividing by it.
    DownscaleArgb(src.data(), 4, 2, dst.data(), 0, 0);
}

// ---- PVR ----

std::string Pvr(uint32_t type, uint32_t w = 4, uint32_t h = 4, uint32_t dataSize = 64) {
    std::vector<uint8_t> texels(dataSize, 0x5A);
    return pvr::MakePvr(w, h, type, 32, texels.data(), dataSize);
}

TEST(Pvr, PixelTypesMapToFrameworkFormatsAndOthersAreRefused) {
    // Pairs of pixel type and expected format. Format 0 stands for a type that is refused, and
    // several types may share one format, as 2 and 19 do.
    const std::pair<uint32_t, uint8_t> table[] = {{0, 3},   {1, 6},   {2, 5},   {19, 5},  {5, 1},
                                                  {16, 4},  {17, 7},  {18, 2},  {24, 9},  {25, 8},
                                                  {32, 11}, {34, 13}, {36, 15}, {54, 10}, {3, 0},
                                                  {4, 0},   {255, 0}, {33, 0}};
    for (auto [type, format] : table) {
        SCOPED_TRACE(type);
        EXPECT_EQ(pvr::PvrTypeToFormat(type), format);
        std::string file = Pvr(type | 0x8000);  // flags above the low byte are ignored
        uint32_t w = 0, h = 0;
        uint8_t f = 0;
        EXPECT_EQ(pvr::ParseHeader(Bytes(file), file.size(), &w, &h, &f), format != 0);
        if (format) {
            EXPECT_EQ(f, format);
            EXPECT_EQ(w, 4u);
            EXPECT_EQ(h, 4u);
            // Each output pointer may be null, for a caller who only wants to know whether the
            // header is valid.
            EXPECT_TRUE(pvr::ParseHeader(Bytes(file), file.size(), nullptr, nullptr, nullptr));
        }
    }
}

TEST(Pvr, WrongTagInAnyByteOrShortHeaderIsRefused) {
    for (int i = 0; i < 4; ++i) {
        std::string file = Pvr(5);
        // The tag takes bytes 44 to 47. Flipping one bit makes the byte differ whatever it held,
        // so every byte of the tag must be compared.
        file[size_t(44 + i)] ^= 0x20;
        EXPECT_FALSE(pvr::ParseHeader(Bytes(file), file.size(), nullptr, nullptr, nullptr)) << i;
    }
    std::string file = Pvr(5);
    // 51 bytes is one short of the 52-byte header, although the tag itself is complete.
    EXPECT_FALSE(pvr::ParseHeader(Bytes(file), 51, nullptr, nullptr, nullptr));
    EXPECT_FALSE(pvr::ParseHeader(nullptr, 100, nullptr, nullptr, nullptr));
}

// An LZO file whose content is size bytes.
std::string Lzo(size_t size) {
    std::string plain(size, '\0');
    for (size_t i = 0; i < size; ++i) plain[i] = char(i * 7 % 251);
    std::string packed;
    // EXPECT and not ASSERT, because a gtest ASSERT returns from the function without a value and
    // cannot be used in one that returns a string.
    EXPECT_TRUE(pvr::CompressLzo(plain, packed));
    return packed;
}

TEST(PvrLzo, StaticBufferUpTo262144BytesAllocatedBufferAbove) {
    for (size_t size : {size_t(262144), size_t(262145)}) {
        SCOPED_TRACE(size);
        std::string file = Lzo(size);
        // n goes in as the packed size and comes back as the unpacked one, so it must be set again
        // before each call.
        size_t n = file.size();
        uint8_t* buffer = nullptr;
        // Starts as true so that the call has to clear it for the static buffer. Only an owned
        // buffer may be passed to free.
        bool owned = true;
        ASSERT_TRUE(pvr::DecompressLzo(Bytes(file), n, buffer, owned));
        EXPECT_EQ(n, size);
        EXPECT_EQ(owned, size > 262144);
        EXPECT_EQ(buffer[size - 1], uint8_t((size - 1) * 7 % 251));
        if (owned) std::free(buffer);
    }
}

TEST(PvrLzo, ShortDamagedOrLyingFilesAreRefused) {
    std::string file = Lzo(1000);
    uint8_t* buffer = nullptr;
    bool owned = false;
    size_t n = 7;
    EXPECT_FALSE(pvr::DecompressLzo(Bytes(file), n, buffer, owned));
    // Stored size larger than what the stream gives, smaller, and over the cap.
    for (uint32_t stored : {1001u, 999u, 100u << 20}) {
        SCOPED_TRACE(stored);
        std::string bad = file;
        // The last four bytes hold the unpacked size, lowest byte first: 1001 is 0x3E9 and is
        // stored as E9 03 00 00.
        for (int i = 0; i < 4; ++i) bad[bad.size() - 4 + size_t(i)] = char(stored >> (8 * i));
        n = bad.size();
        EXPECT_FALSE(pvr::DecompressLzo(Bytes(bad), n, buffer, owned));
        EXPECT_EQ(buffer, nullptr);
    }
    std::string damaged = file;
    // The last eight bytes are left alone, so the stored size stays correct and the refusal has to
    // come from the damaged stream.
    for (size_t i = 0; i < 40 && i < damaged.size() - 8; ++i) damaged[i] = char(0xFF);
    n = damaged.size();
    EXPECT_FALSE(pvr::DecompressLzo(Bytes(damaged), n, buffer, owned));
}

TEST_F(FileDecoders, PvrAndPvrLzoFilesGiveSizeAndFormat) {
    std::string plain = Pvr(2, 8, 4, 64);
    std::string packed;
    ASSERT_TRUE(pvr::CompressLzo(plain, packed));
    kw::test::WriteFileText("t.pvr", plain);
    kw::test::WriteFileText("t.pvrlzo", packed);
    // 40 bytes end before the tag at 44, so the file cannot hold a full header.
    kw::test::WriteFileText("bad.pvr", plain.substr(0, 40));
    for (const char* name : {"t.pvr", "t.pvrlzo"}) {
        uint32_t w = 0, h = 0;
        uint8_t f = 0;
        EXPECT_TRUE(pvr::GetInfo(name, &w, &h, &f)) << name;
        EXPECT_EQ(w, 8u);
        EXPECT_EQ(h, 4u);
        EXPECT_EQ(f, 5);
    }
    EXPECT_FALSE(pvr::GetInfo("bad.pvr", nullptr, nullptr, nullptr));
    EXPECT_FALSE(pvr::GetInfo("missing.pvr", nullptr, nullptr, nullptr));
    EXPECT_FALSE(pvr::Load("", nullptr));
}

}  // namespace
