#pragma once
// Ogg Vorbis from a whole file held in memory: pages and packets from the
// byte buffer, 16-bit interleaved PCM on demand, rewind, seek by bisecting
// the pages' granule positions, and the duration from the last page.
// One decoder per voice; called with that voice's lock held.

#include <cstdint>
#include <memory>

namespace kw::sound {

class ISoundFileSource;

class OggVorbisMemoryDecoder {
public:
    explicit OggVorbisMemoryDecoder(uint32_t chunk = 8192);
    ~OggVorbisMemoryDecoder();
    OggVorbisMemoryDecoder(const OggVorbisMemoryDecoder&) = delete;
    OggVorbisMemoryDecoder& operator=(const OggVorbisMemoryDecoder&) = delete;

    // Loads the file from the sound file source and reads its headers.
    // False, holding nothing, when the file is missing or not a usable
    // mono or stereo Vorbis stream.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    bool IsAtEnd() const { return !m_File || m_AtEnd; }

    // Up to bytes / 2 samples, interleaved; returns the bytes produced
    // (always even). A null out skips the samples.
    uint32_t Read(void* out, uint32_t bytes);
    // Back to the first audio packet; false when nothing is open.
    bool Rewind();
    // False below 0.001 s or when no page lies at or before the target.
    bool Seek(double seconds);
    double GetDuration();

    int GetSampleRate() const { return m_File ? m_Rate : 0; }
    bool IsStereo() const { return m_File && m_Stereo; }
    int GetChannels() const { return IsStereo() ? 2 : 1; }

    // The float-to-16-bit conversion of the decoder.
    static int16_t ToPcm16(float sample);

private:
    bool OpenStream();
    void ClearVorbis();

    // The page reader and the Vorbis decoder states (libvorbis types, kept
    // out of this header).
    struct Codec;
    std::unique_ptr<Codec> m_Codec;
    const uint8_t* m_File = nullptr;
    ISoundFileSource* m_FileSource = nullptr;  // gets the file back
    uint32_t m_FileSize = 0;
    uint32_t m_Chunk;
    bool m_AtEnd = false;
    int m_Rate = 0;
    bool m_Stereo = false;
    bool m_InfoReady = false;
    bool m_DspReady = false;
    bool m_BlockReady = false;
};

}  // namespace kw::sound
