#include "platform/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>

namespace kw::platform {
namespace {

std::recursive_mutex g_Lock;
AudioDeviceKind g_Kind = AudioDeviceKind::System;
ALCdevice* g_Device = nullptr;
ALCcontext* g_Context = nullptr;
LPALCRENDERSAMPLESSOFT g_Render = nullptr;

ALCdevice* OpenLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !g_Render) return nullptr;
    return open(nullptr);
}

}  // namespace

void SelectAudioDevice(AudioDeviceKind kind) {
    std::lock_guard lock(g_Lock);
    g_Kind = kind;
}

AudioDeviceKind GetSelectedAudioDevice() {
    std::lock_guard lock(g_Lock);
    return g_Kind;
}

bool OpenAudioDevice() {
    std::lock_guard lock(g_Lock);
    if (g_Device) return true;
    switch (g_Kind) {
        case AudioDeviceKind::System: g_Device = alcOpenDevice(nullptr); break;
        case AudioDeviceKind::Loopback: g_Device = OpenLoopback(); break;
        case AudioDeviceKind::None: g_Device = nullptr; break;
    }
    return g_Device != nullptr;
}

bool CreateAudioContext(std::string& error) {
    std::lock_guard lock(g_Lock);
    error.clear();
    if (!g_Device) {
        error = "no device";
        return false;
    }
    if (g_Context) return true;
    if (g_Kind == AudioDeviceKind::Loopback) {
        // Plain float stereo, nothing in the way of the mixed samples.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,            kLoopbackRate,
                                     ALC_HRTF_SOFT,            ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                                     0};
        g_Context = alcCreateContext(g_Device, attributes);
    } else {
        g_Context = alcCreateContext(g_Device, nullptr);
    }
    ALCenum code = alcGetError(g_Device);
    if (!g_Context || code != ALC_NO_ERROR) {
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
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(g_Device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

bool RenderAudioLoopback(float* out, int frames) {
    std::lock_guard lock(g_Lock);
    if (g_Kind != AudioDeviceKind::Loopback || !g_Context || !g_Render || frames <= 0) return false;
    g_Render(g_Device, out, frames);
    return true;
}

std::string GetDefaultAudioDeviceName() {
    std::lock_guard lock(g_Lock);
    switch (g_Kind) {
        case AudioDeviceKind::None: return {};
        case AudioDeviceKind::Loopback: return "Loopback";
        case AudioDeviceKind::System: break;
    }
    const ALCchar* name = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        name = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name ? name : "";
}

}  // namespace kw::platform
