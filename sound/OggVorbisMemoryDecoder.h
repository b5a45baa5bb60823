#pragma once
// Ogg Vorbis from a whole file held in memory: pages and packets from the
// byte buffer, 16-bit interleaved PCM on demand, rewind, seek by bisecting
// the pages' granule positions, and the duration from the last page.
// One decoder per voice; called with that voice's lock held.

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>

namespace kw::sound {

class ISoundFileSource;

// Delivers pages and packets of one logical stream from a byte buffer it
// does not own, feeding the sync layer chunk bytes at a time.
class OggMemoryPageReader {
public:
    explicit OggMemoryPageReader(uint32_t chunk = 8192) : m_Chunk(chunk ? chunk : 8192) {}
    ~OggMemoryPageReader() { Release(); }
    OggMemoryPageReader(const OggMemoryPageReader&) = delete;
    OggMemoryPageReader& operator=(const OggMemoryPageReader&) = delete;

    // serial -1: the stream adopts the serial of the pages it receives
    // until LockSerial.
    void Init(const uint8_t* data, uint32_t size, int serial);
    void Release();
    void LockSerial() { m_AnySerial = false; }
    // False without data or past the end.
    bool SetPosition(uint32_t offset);
    bool NextPage();
    bool NextPacket(ogg_packet& packet);

    const ogg_page& GetPage() const { return m_Page; }
    uint32_t GetSize() const { return m_Size; }
    bool IsEnded() const { return m_Ended; }
    int GetSerial() const { return m_Data ? m_Stream.serialno : -1; }

private:
    ogg_stream_state m_Stream{};
    ogg_sync_state m_Sync{};
    ogg_page m_Page{};
    const uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;
    bool m_Ended = false;
    uint32_t m_Chunk;
    bool m_AnySerial = false;
};

class OggVorbisMemoryDecoder {
public:
    explicit OggVorbisMemoryDecoder(uint32_t chunk = 8192) : m_Reader(chunk), m_Chunk(chunk ? chunk : 8192) {}
    ~OggVorbisMemoryDecoder() { Close(); }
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

    OggMemoryPageReader m_Reader;
    const uint8_t* m_File = nullptr;
    ISoundFileSource* m_FileSource = nullptr;  // gets the file back
    uint32_t m_FileSize = 0;
    uint32_t m_Chunk;
    bool m_AtEnd = false;
    int m_Rate = 0;
    bool m_Stereo = false;

    vorbis_info m_Info{};
    vorbis_comment m_Comment{};
    vorbis_dsp_state m_Dsp{};
    vorbis_block m_Block{};
    bool m_InfoReady = false;
    bool m_DspReady = false;
    bool m_BlockReady = false;
};

}  // namespace kw::sound
