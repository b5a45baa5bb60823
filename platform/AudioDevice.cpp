/*
 * Keeps one OpenAL device and one context in file-level state, guarded by one lock. The usual
 * order is to select a back end, open the device, create the context, and finally close both;
 * creating a context fails while no device is open. Hand mixing also needs the render function
 * that is looked up while the loopback device opens. The output query follows the selected kind
 * too, but works without an open device.
 */
#include "platform/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kw::platform {
namespace {

// Recursive, so a function holding it may call another that takes it.
std::recursive_mutex g_Lock;
bool g_Prepared = false;
bool g_AlsaQuiet = false;

// Before the first OpenAL call: OpenAL Soft reads its log level once, at
// its first use.
void PrepareOpenAL() {
    // Both callers hold g_Lock, so the plain flag is enough.
    if (g_Prepared) return;
    g_Prepared = true;
    // The last argument 0 keeps a value that is already in the environment.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library is loaded by OpenAL's back end during an open, if at
// all; its default handler writes every failed lookup to stderr.
void QuietAlsa() {
    if (g_AlsaQuiet) return;
    // RTLD_NOLOAD only finds a library that is already in the process. Null means there is nothing
    // to quiet yet, and the flag stays false so the next open tries again.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&IgnoreAlsaError);
        g_AlsaQuiet = true;
    }
    dlclose(alsa);  // OpenAL's own reference keeps it loaded
}

// The entries of an ALC list string: names ended by a zero, the list by
// a second zero.
std::vector<std::string> SplitList(const ALCchar* list) {
    std::vector<std::string> names;
    if (!list) return names;
    // Each step skips a name and its zero. For "A\0BC\0\0" p goes from 0 to 2 to 5, where the
    // second zero ends the loop after two names.
    for (const ALCchar* p = list; *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
}
AudioDeviceKind g_Kind = AudioDeviceKind::System;
ALCdevice* g_Device = nullptr;
ALCcontext* g_Context = nullptr;
LPALCRENDERSAMPLESSOFT g_Render = nullptr;

ALCdevice* OpenLoopback() {
    // Asked with a null device because none is open yet.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // Both functions are required before opening, since a loopback device that cannot be mixed
    // would be of no use.
    if (!open || !g_Render) return nullptr;
    return open(nullptr);
}

}  // namespace

void SelectAudioDevice(AudioDeviceKind kind) {
    std::lock_guard lock(g_Lock);
    // Only records the choice. An open device is not touched, yet context creation and mixing read
    // this kind, so select before opening.
    g_Kind = kind;
}

AudioDeviceKind GetSelectedAudioDevice() {
    std::lock_guard lock(g_Lock);
    return g_Kind;
}

bool OpenAudioDevice() {
    std::lock_guard lock(g_Lock);
    // An open device counts as success, whichever kind is selected now.
    if (g_Device) return true;
    PrepareOpenAL();
    switch (g_Kind) {
        case AudioDeviceKind::System: g_Device = alcOpenDevice(nullptr); break;
        case AudioDeviceKind::Loopback: g_Device = OpenLoopback(); break;
        case AudioDeviceKind::None: g_Device = nullptr; break;
    }
    // Must follow the open, which is what may load ALSA; it runs after a failed open as well.
    QuietAlsa();
    return g_Device != nullptr;
}

bool CreateAudioContext(std::string& error) {
    std::lock_guard lock(g_Lock);
    error.clear();
    if (!g_Device) {
        error = "no device";
        return false;
    }
    // A second call keeps the existing context and succeeds.
    if (g_Context) return true;
    if (g_Kind == AudioDeviceKind::Loopback) {
        // Plain float stereo, nothing in the way of the mixed samples.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,            kLoopbackRate,
                                     ALC_HRTF_SOFT,            ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                                     0};
        // The loopback device has no output format of its own, so the list states it as key and
        // value pairs ended by 0.
        g_Context = alcCreateContext(g_Device, attributes);
    } else {
        g_Context = alcCreateContext(g_Device, nullptr);
    }
    // Reading the code clears it, so it is kept for both the test and the text.
    ALCenum code = alcGetError(g_Device);
    // A context that came with an error is destroyed below, so g_Context is either usable or null.
    if (!g_Context || code != ALC_NO_ERROR) {
        // A null context without a code still gets a text, that of ALC_INVALID_CONTEXT.
        const ALCchar* text = alcGetString(g_Device, code != ALC_NO_ERROR ? code : ALC_INVALID_CONTEXT);
        error = text ? text : "unknown ALC error";
        if (g_Context) alcDestroyContext(g_Context);
        g_Context = nullptr;
        return false;
    }
    alcMakeContextCurrent(g_Context);
    return true;
}

void CloseAudioDevice() {
    std::lock_guard lock(g_Lock);
    if (g_Context) {
        // The context is detached before it is destroyed, and the device closes last because ALC
        // refuses to close one that still has contexts.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_Context);
        g_Context = nullptr;
    }
    if (g_Device) {
        alcCloseDevice(g_Device);
        g_Device = nullptr;
    }
}

bool IsAudioDeviceOpen() {
    std::lock_guard lock(g_Lock);
    return g_Device != nullptr;
}

bool HasAudioContext() {
    std::lock_guard lock(g_Lock);
    return g_Context != nullptr;
}

std::string TakeAudioDeviceError() {
    std::lock_guard lock(g_Lock);
    if (!g_Device) return {};
    ALCenum code = alcGetError(g_Device);
    if (code == ALC_NO_ERROR) return {};
    const ALCchar* text = alcGetString(g_Device, code);
    return text ? text : "unknown ALC error";
}

bool IsAudioDeviceConnected() {
    std::lock_guard lock(g_Lock);
    if (!g_Device || !alcIsExtensionPresent(g_Device, "ALC_EXT_disconnect")) return true;
    // Starts as true, so a query that writes nothing does not report a loss.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(g_Device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

bool RenderAudioLoopback(float* out, int frames) {
    std::lock_guard lock(g_Lock);
    if (g_Kind != AudioDeviceKind::Loopback || !g_Context || !g_Render || frames <= 0) return false;
    // The caller's buffer must hold two floats per frame: 512 frames need 1024 floats.
    g_Render(g_Device, out, frames);
    return true;
}

AudioOutputs GetAudioOutputs() {
    std::lock_guard lock(g_Lock);
    AudioOutputs outputs;
    switch (g_Kind) {
        // Returns before any OpenAL call, with an empty list and name.
        case AudioDeviceKind::None: return outputs;
        case AudioDeviceKind::Loopback:
            outputs.devices = {"Loopback"};
            outputs.defaultName = "Loopback";
            return outputs;
        case AudioDeviceKind::System: break;
    }
    PrepareOpenAL();
    // The list first: OpenAL Soft asks the system for it on every query,
    // but answers the default name from the list it made last.
    const ALCchar* name = nullptr;
    // Prefers the fuller list and falls back to the older extension; with neither, both results
    // stay empty.
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")) {
        outputs.devices = SplitList(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
        name = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    } else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
        outputs.devices = SplitList(alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
        name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    }
    // A std::string must not be assigned a null pointer.
    outputs.defaultName = name ? name : "";
    return outputs;
}

std::string GetDefaultAudioDeviceName() { return GetAudioOutputs().defaultName; }

}  // namespace kw::platform
