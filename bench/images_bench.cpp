// Decoding the same 1024x768 PNG and JPEG through our decoders and through
// the libraries called directly (libpng's simplified API, libjpeg-turbo),
// interleaved in one process with our/library ratios printed at the end; and
// image lookups over 5,000 declared names.

#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PeerBench.h"

namespace img = kw::misc::imagelib;

namespace {

// Builds one synthetic picture, encodes it once as PNG and once as JPEG with the project's own
// encoders, and hands AgainstPeer two lambdas that decode the same bytes, ours first and the
// library's second. Encoding and buffer allocation happen before AgainstPeer is called, so they
// stay out of the decode work. The lookup benchmark stands apart: it declares its images from XML
// text built in memory and searches them by name.
constexpr int kW = 1024, kH = 768;

// A picture with smooth areas and detail, like a game background.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> px(size_t(kW) * kH);
    // The fixed seed gives the same picture, and so the same decoding work, on every run.
    std::mt19937 rng(7);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // One noise value of 0 to 15 goes into both red and green. At x = 400, y = 300 with
            // noise 5, red is 100 + 5 = 105, green is 100 + 5 = 105 and blue is (400 ^ 300) >> 2 =
            // 47. Sums above 255 wrap, so 255 + 15 becomes 14.
            uint32_t noise = rng() & 15;
            px[size_t(y) * kW + x] = 0xFF000000u | uint32_t((x / 4 + noise) & 255) << 16 |
                                     uint32_t((y / 3 + noise) & 255) << 8 | uint32_t(((x ^ y) >> 2) & 255);
        }
    return px;
}

// Encoded on the first call and kept until the program ends, so the returned reference stays valid
// for later callers.
const std::string& PngFile() {
    static const std::string file = [] {
        std::string out;
        img::EncodePng(Picture().data(), kW, kH, {}, out);
        return out;
    }();
    return file;
}

const std::string& JpegFile() {
    static const std::string file = [] {
        std::string out;
        img::EncodeJpeg(Picture().data(), kW, kH, 90, false, out);
        return out;
    }();
    return file;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Each side decodes into a buffer it keeps from round to round.
void BM_PngOursVsLibpng(benchmark::State& state) {
    const std::string& file = PngFile();
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    // Both lambdas and in the old value last, so one failed round keeps ok false to the end while
    // the later rounds still decode in full.
    bool ok = true;
    kw::bench::AgainstPeer(
        state, "PNG 1024x768 decode vs libpng",
        [&] {
            int32_t w = 0, h = 0;
            ok = img::CPNGDecoder().DecodeIntoFromMemory(Bytes(file), file.size(), pixels.data(), pixels.size(), &w,
                                                          &h) &&
                 w == kW && h == kH && ok;
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            // libpng's simplified API wants the struct zeroed and its version set before the first
            // call.
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            ok = png_image_begin_read_from_memory(&png, file.data(), file.size()) && ok;
            // The begin call fills in the file's own format, so the wanted one must be set after
            // it and before the finish call, which converts. On a little-endian machine BGRA bytes
            // read as 0xAARRGGBB words.
            png.format = PNG_FORMAT_BGRA;
            // A row stride of 0 means tightly packed rows, here 1024 * 4 = 4096 bytes each.
            ok = png_image_finish_read(&png, nullptr, out.data(), 0, nullptr) && ok;
            benchmark::DoNotOptimize(out.data());
        });
    if (!ok) state.SkipWithError("decode");
    // Counts decoded pixels, not file bytes: 1024 * 768 * 4 = 3,145,728 per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_PngOursVsLibpng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_JpegOursVsLibjpeg(benchmark::State& state) {
    const std::string& file = JpegFile();
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    bool ok = true;
    kw::bench::AgainstPeer(
        state, "JPEG 1024x768 decode vs libjpeg-turbo",
        [&] {
            int32_t w = 0, h = 0;
            ok = img::CJPEGDecoder().DecodeIntoFromMemory(Bytes(file), file.size(), pixels.data(), pixels.size(), &w,
                                                          &h) &&
                 w == kW && h == kH && ok;
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            jpeg_decompress_struct cinfo;
            jpeg_error_mgr err;
            // The error handler must be in place before jpeg_create_decompress, which may already
            // report through it. The standard handler ends the process on a fatal error, so this
            // lambda leaves ok alone.
            cinfo.err = jpeg_std_error(&err);
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, Bytes(file), file.size());
            jpeg_read_header(&cinfo, TRUE);
            // jpeg_read_header sets a default colour space, so the choice has to fall between it
            // and jpeg_start_decompress.
            cinfo.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&cinfo);
            // The library advances output_scanline itself. Taking the row address from it keeps
            // buffer and decoder in step, and all rows must be read before jpeg_finish_decompress.
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * kW * 4;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            benchmark::DoNotOptimize(out.data());
        });
    if (!ok) state.SkipWithError("decode");
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_JpegOursVsLibjpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// 5,000 images with explicit parts on one surface (no file is read).
struct Declared {
    kw::graphics::CTextureDeclarations decls;
    std::vector<std::string> names;
    Declared() {
        std::string xml = "<?xml version=\"1.0\"?><resources><surfaces>"
                          "<surface path=\"atlas.png\" width=\"1024\" height=\"1024\"/></surfaces><group id=\"g\">";
        std::mt19937 rng(3);
        for (int i = 0; i < 5000; ++i) {
            // The random number can repeat; the index at the end keeps each name unique.
            names.push_back("object_" + std::to_string(rng() % 100000) + "_" + std::to_string(i));
            xml += "<image id=\"" + names.back() +
                   "\" path=\"atlas.png\"><part rect_x=\"0\" rect_y=\"0\" rect_w=\"32\" rect_h=\"32\"/></image>";
        }
        xml += "</group></resources>";
        decls.BuildFromXmlText(xml.data(), xml.size());
    }
};

void BM_FindImage(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; the 5,000 declarations are then built once.
    static Declared declared;
    std::vector<kw::core::CFixedString> keys;
    // Every seventh name gives 715 keys, from index 0 to 4998. They are built before the loop so
    // that only the lookup is timed.
    for (size_t i = 0; i < declared.names.size(); i += 7) keys.emplace_back(declared.names[i]);
    size_t k = 0, found = 0;
    for (auto _ : state) {
        found += declared.decls.FindImage(keys[k]) != nullptr;
        if (++k == keys.size()) k = 0;
    }
    // Each iteration looks up a declared name, so one miss is enough to make the counts differ.
    if (found != size_t(state.iterations())) state.SkipWithError("a declared name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindImage);

}  // namespace

KW_BENCH_MAIN();
