/*
 * Picks the video class from the path, loads the video and reports a failure on screen. The object
 * is returned whether or not Load worked, so a caller learns of a failure through ok and has an
 * object to delete either way.
 */
#include "anim/video/TheoraVideo.h"
#include "anim/video/Video.h"
#include "anim/video/WebmVideo.h"
#include "core/Log.h"

#include <cstring>

namespace kw::graphics {

namespace {
// The match is case-sensitive and finds the text anywhere: "clip.ogv.bak" is Theora, while
// "CLIP.OGV" and a null path go to WebM.
bool IsTheora(const char* path) { return path && std::strstr(path, ".ogv") != nullptr; }
// Passing null for a %s argument is undefined.
const char* Safe(const char* path) { return path ? path : ""; }
}  // namespace

CVideo* CreateOpaqueVideo(const char* path, bool* ok) {
    if (ok) *ok = true;
    if (IsTheora(path)) {
        auto* video = new CTheoraOpaqueVideo();
        if (!video->Load(path)) {
            kw::core::ShowMessageBoxF("Error", "Can't load opaque Theora video: %s", Safe(path));
            if (ok) *ok = false;
        }
        return video;
    }
    auto* video = new CWebMOpaqueVideo();
    if (!video->Load(path)) {
        kw::core::ShowMessageBoxF("Error", "Can't load opaque WebM video: %s", Safe(path));
        if (ok) *ok = false;
    }
    return video;
}

CVideo* CreateTranslucentVideo(const char* colourPath, const char* alphaPath, bool* ok) {
    if (ok) *ok = true;
    // The colour path alone decides; the alpha path goes to the same class whatever its extension.
    if (IsTheora(colourPath)) {
        auto* video = new CTheoraTranslucentVideo();
        if (!video->Load(colourPath, alphaPath)) {
            kw::core::ShowMessageBoxF("Error", "Can't load translucent Theora video: '%s' and '%s'",
                                      Safe(colourPath), Safe(alphaPath));
            if (ok) *ok = false;
        }
        return video;
    }
    auto* video = new CWebMTranslucentVideo();
    if (!video->Load(colourPath, alphaPath)) {
        kw::core::ShowMessageBoxF("Error", "Can't load translucent WebM video: '%s' and '%s'", Safe(colourPath),
                                  Safe(alphaPath));
        if (ok) *ok = false;
    }
    return video;
}

}  // namespace kw::graphics
