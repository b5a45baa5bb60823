// kwart: renders the demo's SVG pictures with librsvg into PNGs with alpha.
//
//   kwart <out folder> <picture.svg>...
//
// Each picture is drawn at its own width and height (the root's "width" and
// "height", in pixels) into <out folder>/<name>.png, <name> being the SVG's
// file name without ".svg". The PNG keeps the picture's transparency.

#include "core/FileHelpers.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string OutputPath(const std::string& folder, const std::string& svg) {
    size_t slash = svg.find_last_of('/');
    std::string name = slash == std::string::npos ? svg : svg.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) name.resize(name.size() - 4);
    return folder + "/" + name + ".png";
}

bool Render(const std::string& svg, const std::string& png) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &error);
    if (!handle) {
        std::fprintf(stderr, "kwart: cannot read %s: %s\n", svg.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return false;
    }
    double w = 0, h = 0;
    bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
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
    bool encoded = drawn && cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: kwart <out folder> <picture.svg>...\n");
        return 2;
    }
    bool ok = true;
    for (int i = 2; i < argc; ++i) ok = Render(argv[i], OutputPath(argv[1], argv[i])) && ok;
    return ok ? 0 : 1;
}
