#pragma once
// The audio device layer: the one OpenAL device and context of the process.
// The back end is chosen before the audio starts: the system's default
// output, a loopback device that the caller mixes by hand (tests), or none
// (a machine without sound). Source and buffer calls stay with the caller.
//
// Any thread; calls are serialised by a lock of this layer.
//
// Quiet on stderr: OpenAL Soft's own log is off unless the user set
// ALSOFT_LOGLEVEL, and after the first open the ALSA library that OpenAL
// loaded reports nothing (a machine without a sound card is retried).

#include <string>
#include <vector>

namespace kw::platform {

enum class AudioDeviceKind { System, Loopback, None };

void SelectAudioDevice(AudioDeviceKind kind);
AudioDeviceKind GetSelectedAudioDevice();

// The loopback device mixes interleaved float stereo at this rate.
constexpr int kLoopbackRate = 44100;
constexpr int kLoopbackChannels = 2;

// Opens the device of the selected kind; false when there is none.
bool OpenAudioDevice();
// Creates a context on the open device and makes it current; false with the
// ALC error text in error.
bool CreateAudioContext(std::string& error);
// Releases the context and closes the device; nothing when none is open.
void CloseAudioDevice();
bool IsAudioDeviceOpen();
bool HasAudioContext();

// The pending ALC error of the open device as text, cleared by the call;
// empty when there is none.
std::string TakeAudioDeviceError();

// False once the open device reports itself lost (ALC_EXT_disconnect);
// true when no device is open or the extension is missing.
bool IsAudioDeviceConnected();

// Loopback only: mixes frames of interleaved float stereo into out.
// False for any other back end or without a context.
bool RenderAudioLoopback(float* out, int frames);

// The outputs of the selected back end as they are now: the device list
// (the system is asked again on every call) and the default output's name
// (empty when there is none). Needs no open device.
struct AudioOutputs {
    std::vector<std::string> devices;
    std::string defaultName;
};
AudioOutputs GetAudioOutputs();
// The default output's name from the same fresh query.
std::string GetDefaultAudioDeviceName();

}  // namespace kw::platform
