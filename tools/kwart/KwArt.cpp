// kwart: renders the demo's SVG pictures with librsvg into PNGs with alpha.
//
//   kwart <out folder> <picture.svg>...
//   kwart --jpeg <out folder> <picture.svg>...
//
// Each picture is drawn at its own width and height (the root's "width" and
// "height", in pixels) into <out folder>/<name>.png, <name> being the SVG's
// file name without ".svg". The PNG keeps the picture's transparency; with
// --jpeg the picture is laid on black and written as <name>.jpg instead.

#include "core/FileHelpers.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Turns each SVG named on the command line into an image file, collecting the encoded bytes in
// memory before anything reaches the disk. main picks the format and the output folder, then calls
// Render once per picture with a path built by OutputPath. Render loads the picture, draws it on a
// Cairo surface and has that surface encoded, either by EncodeJpeg or by Cairo's PNG writer, which
// hands its output piece by piece to AppendBytes. A picture that fails is reported and the
// remaining ones are still tried.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Cairo's pixels are premultiplied, so their colour channels already are the
// picture laid on black.
bool EncodeJpeg(cairo_surface_t* surface, std::string& bytes) {
    // Cairo may still hold pending drawing, so the flush has to come before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal error, so the calls below carry no result
    // checks. It has to be in place before jpeg_create_compress.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // out starts null, so libjpeg allocates the buffer itself and leaves it to this function to
    // free.
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and also reset the quality, hence this place between
    // the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < width; ++x) {
            // Each pixel is a native 32-bit 0xAARRGGBB value: 0x80402010 gives the row bytes 0x40,
            // 0x20, 0x10, and the alpha is dropped.
            row[x * 3 + 0] = static_cast<unsigned char>(pixels[x] >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(pixels[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Finishing the compression settles out and outSize, so they are copied only now.
    bytes.assign(reinterpret_cast<const char*>(out), outSize);
    free(out);
    return !bytes.empty();
}

// Takes the part after the last '/', so "art/key.svg" becomes "<folder>/key.png". Pictures with
// the same file name in different folders share one output path, and the later one replaces the
// earlier.
std::string OutputPath(const std::string& folder, const std::string& svg, const char* extension) {
    size_t slash = svg.find_last_of('/');
    std::string name = slash == std::string::npos ? svg : svg.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) name.resize(name.size() - 4);
    return folder + "/" + name + extension;
}

bool Render(const std::string& svg, const std::string& png, bool jpeg) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &error);
    if (!handle) {
        std::fprintf(stderr, "kwart: cannot read %s: %s\n", svg.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return false;
    }
    double w = 0, h = 0;
    bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
    // Sizes round to whole pixels, so 100.4 becomes 100, while 0.4 becomes 0 and is refused.
    int width = int(std::lround(w)), height = int(std::lround(h));
    if (!sized || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "kwart: %s has no pixel width and height (1 to 8192)\n", svg.c_str());
        g_object_unref(handle);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(width), double(height)};
    bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    std::string bytes;
    bool encoded = drawn && (jpeg ? EncodeJpeg(surface, bytes)
                                  : cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) == CAIRO_STATUS_SUCCESS);
    // The surface is freed before either failure is looked at, so the returns below have nothing
    // left to release but the error.
    cairo_surface_destroy(surface);
    if (!drawn) {
        std::fprintf(stderr, "kwart: cannot render %s: %s\n", svg.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return false;
    }
    if (!encoded) {
        std::fprintf(stderr, "kwart: cannot encode %s\n", png.c_str());
        return false;
    }
    if (!kw::core::WriteFileAtomic(png.c_str(), bytes)) {
        std::fprintf(stderr, "kwart: cannot write %s\n", png.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool jpeg = argc > 1 && std::string(argv[1]) == "--jpeg";
    int first = jpeg ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: kwart [--jpeg] <out folder> <picture.svg>...\n");
        return 2;
    }
    bool ok = true;
    // Render stands left of && so that an earlier failure doesn't keep later pictures from being
    // drawn.
    for (int i = first + 1; i < argc; ++i)
        ok = Render(argv[i], OutputPath(argv[first], argv[i], jpeg ? ".jpg" : ".png"), jpeg) && ok;
    return ok ? 0 : 1;
}
