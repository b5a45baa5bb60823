/*
 * Turns a Vorbis file held in memory into 16-bit samples. The page reader copies chunks of the
 * file into libogg, which yields pages and then packets; OpenStream feeds the first three Vorbis
 * packets to the header parser, and Read decodes the rest as the caller asks for samples. Rewind
 * builds the whole decoder state again, while Seek keeps it and moves only the reader. The file
 * bytes must stay valid until ClearVorbis has released the reader that points into them.
 */
#include "sound/OggVorbisMemoryDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "sound/SoundFiles.h"

namespace kw::sound {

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

// Takes no copy of the data, so the buffer must outlive the reader or its next Release.
void OggMemoryPageReader::Init(const uint8_t* data, uint32_t size, int serial) {
    Release();
    m_Data = data;
    m_Size = data ? size : 0;
    ogg_stream_init(&m_Stream, serial);
    ogg_sync_init(&m_Sync);
    std::memset(&m_Page, 0, sizeof(m_Page));
    m_AnySerial = serial == -1;
    m_Position = 0;
    m_Ended = false;
    if (!m_Data) {
        // Keep the libogg state consistent for Release.
        ogg_sync_clear(&m_Sync);
        ogg_stream_clear(&m_Stream);
    }
}

void OggMemoryPageReader::Release() {
    if (!m_Data) return;
    ogg_sync_clear(&m_Sync);
    ogg_stream_clear(&m_Stream);
    std::memset(&m_Page, 0, sizeof(m_Page));
    m_Data = nullptr;
    m_Size = 0;
    m_Position = 0;
    m_Ended = false;
}

// Any byte offset will do, since libogg searches for the next page start. Both resets are needed:
// the first drops buffered bytes of the old place, the second half-built packets. The stream keeps
// its serial.
bool OggMemoryPageReader::SetPosition(uint32_t offset) {
    if (!m_Data || offset > m_Size) return false;
    m_Position = offset;
    ogg_sync_reset(&m_Sync);
    ogg_stream_reset(&m_Stream);
    m_Ended = false;
    return true;
}

// Returns the next page of any stream, without a serial check. Bytes are fed only when libogg has
// no full page left: 20000 bytes in chunks of 8192 go in as 8192, 8192 and 3616. The page points
// into libogg's buffer, so it holds only until the next read or reset.
bool OggMemoryPageReader::NextPage() {
    if (!m_Data) return false;
    for (;;) {
        int result = ogg_sync_pageout(&m_Sync, &m_Page);
        if (result == 1) return true;
        if (result < 0) continue;  // bytes skipped to regain sync
        if (m_Position >= m_Size) {
            m_Ended = true;
            return false;
        }
        uint32_t n = m_Size - m_Position < m_Chunk ? m_Size - m_Position : m_Chunk;
        char* buffer = ogg_sync_buffer(&m_Sync, static_cast<long>(n));
        if (!buffer) return false;
        std::memcpy(buffer, m_Data + m_Position, n);
        ogg_sync_wrote(&m_Sync, static_cast<long>(n));
        m_Position += n;
    }
}

// Drains the packets of the pages already taken before it reads another page. Pages of other
// streams are dropped once the serial is locked. The packet's data belongs to the stream state and
// must be used before the next call.
bool OggMemoryPageReader::NextPacket(ogg_packet& packet) {
    if (!m_Data) return false;
    for (;;) {
        int result = ogg_stream_packetout(&m_Stream, &packet);
        if (result == 1) return true;
        if (result < 0) continue;  // a gap in the data
        for (;;) {
            if (!NextPage()) return false;
            int serial = ogg_page_serialno(&m_Page);
            // Adopt a new stream only when the serial differs, so a packet
            // continued from the previous page is kept.
            if (m_AnySerial && serial != m_Stream.serialno) ogg_stream_reset_serialno(&m_Stream, serial);
            if (serial != m_Stream.serialno) continue;
            if (ogg_stream_pagein(&m_Stream, &m_Page) != 0) {
                core::CLog::Instance().Print("sound", kw::core::kLogWarning, "ogg_stream_pagein failed");
                continue;
            }
            break;
        }
    }
}

struct OggVorbisMemoryDecoder::Codec {
    explicit Codec(uint32_t chunk) : reader(chunk) {}
    OggMemoryPageReader reader;
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
};

OggVorbisMemoryDecoder::OggVorbisMemoryDecoder(uint32_t chunk)
    : m_Codec(std::make_unique<Codec>(chunk)), m_Chunk(chunk ? chunk : 8192) {}

OggVorbisMemoryDecoder::~OggVorbisMemoryDecoder() { Close(); }

int16_t OggVorbisMemoryDecoder::ToPcm16(float sample) {
    // The cast truncates toward zero; out-of-range values (and NaN) are
    // clamped before it.
    float v = sample * 32768.0f;
    // 1.0 gives 32768 and is held at 32767, while 0.5 gives 16384. NaN fails both comparisons, so
    // the negated test below sends it to -32768 before the cast, which would be undefined for it.
    if (v >= 32767.0f) return 32767;
    if (!(v > -32768.0f)) return -32768;
    return static_cast<int16_t>(v);
}

bool OggVorbisMemoryDecoder::Open(const char* path) {
    Close();
    uint32_t size = 0;
    ISoundFileSource& source = SoundFiles();
    const uint8_t* data = source.Load(path, size);
    if (!data) return false;
    // Stored before the headers are read, so that Close can hand the file back to the source it
    // came from when OpenStream fails.
    m_FileSource = &source;
    m_File = data;
    m_FileSize = size;
    if (!OpenStream()) {
        Close();
        return false;
    }
    return true;
}

// Frees in reverse order of setup, because the block refers to the dsp state and that to the info.
// The flags tell how far OpenStream got, so this also cleans up after a partial failure.
void OggVorbisMemoryDecoder::ClearVorbis() {
    if (m_BlockReady) vorbis_block_clear(&m_Codec->block);
    if (m_DspReady) vorbis_dsp_clear(&m_Codec->dsp);
    if (m_InfoReady) {
        vorbis_comment_clear(&m_Codec->comment);
        vorbis_info_clear(&m_Codec->info);
    }
    m_BlockReady = m_DspReady = m_InfoReady = false;
    m_Codec->reader.Release();
}

void OggVorbisMemoryDecoder::Close() {
    if (!m_File) return;
    // Must come before Free, as the reader still points into the file.
    ClearVorbis();
    m_FileSource->Free(m_File);
    m_FileSource = nullptr;
    m_File = nullptr;
    m_FileSize = 0;
    m_Stereo = false;
    m_Rate = 0;
    m_AtEnd = false;
}

// Rebuilds everything from the first byte. On failure it may leave a partial state, which the
// callers clear.
bool OggVorbisMemoryDecoder::OpenStream() {
    ClearVorbis();
    m_AtEnd = false;
    vorbis_info_init(&m_Codec->info);
    vorbis_comment_init(&m_Codec->comment);
    m_InfoReady = true;
    m_Codec->reader.Init(m_File, m_FileSize, -1);

    ogg_packet packet;
    int headers = 0;
    while (headers < 3) {
        if (!m_Codec->reader.NextPacket(packet)) return false;
        if (headers == 0) {
            // Packets of other streams are passed over until a Vorbis identification header turns
            // up; locking the serial then keeps the reader on that stream for the two headers that
            // follow.
            if (vorbis_synthesis_idheader(&packet) != 1) continue;
            m_Codec->reader.LockSerial();
        }
        if (vorbis_synthesis_headerin(&m_Codec->info, &m_Codec->comment, &packet) != 0) return false;
        ++headers;
    }
    if (m_Codec->info.channels != 1 && m_Codec->info.channels != 2) return false;
    if (vorbis_synthesis_init(&m_Codec->dsp, &m_Codec->info) != 0) return false;
    m_DspReady = true;
    if (vorbis_block_init(&m_Codec->dsp, &m_Codec->block) != 0) return false;
    m_BlockReady = true;
    m_Stereo = m_Codec->info.channels == 2;
    m_Rate = static_cast<int>(m_Codec->info.rate);
    return true;
}

// Room is counted in samples and only whole frames are written: 4098 bytes of stereo are 2049
// samples, so 1024 frames go out and 4096 is returned.
uint32_t OggVorbisMemoryDecoder::Read(void* out, uint32_t bytes) {
    if (!m_File || m_AtEnd || !m_BlockReady) return 0;
    const int channels = m_Codec->info.channels;
    int16_t* dst = static_cast<int16_t*>(out);
    uint32_t room = bytes / 2;
    uint32_t produced = 0;
    while (room >= uint32_t(channels)) {
        float** pcm = nullptr;
        int frames = vorbis_synthesis_pcmout(&m_Codec->dsp, &pcm);
        if (frames > 0) {
            if (uint32_t(frames) * channels > room) frames = static_cast<int>(room / channels);
            if (dst) {
                if (channels == 2) {
                    const float* left = pcm[0];
                    const float* right = pcm[1];
                    for (int i = 0; i < frames; ++i) {
                        dst[2 * i] = ToPcm16(left[i]);
                        dst[2 * i + 1] = ToPcm16(right[i]);
                    }
                } else {
                    const float* mono = pcm[0];
                    for (int i = 0; i < frames; ++i) dst[i] = ToPcm16(mono[i]);
                }
                dst += frames * channels;
            }
            // Reports only the frames taken; the others stay in the decoder for the next call.
            // This also runs for a null out, which is how Seek skips.
            vorbis_synthesis_read(&m_Codec->dsp, frames);
            room -= uint32_t(frames) * channels;
            produced += uint32_t(frames) * channels;
            continue;
        }
        ogg_packet packet;
        if (!m_Codec->reader.NextPacket(packet)) break;
        int result = vorbis_synthesis(&m_Codec->block, &packet);
        // Header packets end up here when Seek restarts near the beginning of the file.
        if (result == OV_ENOTAUDIO) continue;
        if (result != 0) {
            core::CLog::Instance().Print("sound", kw::core::kLogWarning, "vorbis_synthesis failed");
            continue;
        }
        if (vorbis_synthesis_blockin(&m_Codec->dsp, &m_Codec->block) != 0)
            core::CLog::Instance().Print("sound", kw::core::kLogWarning, "vorbis_synthesis_blockin failed");
    }
    // Running out of pages is not enough: decoded samples may still wait when the caller's buffer
    // was full, and they must be delivered first.
    if (m_Codec->reader.IsEnded() && vorbis_synthesis_pcmout(&m_Codec->dsp, nullptr) <= 0) m_AtEnd = true;
    return produced * 2;
}

// After a failure the file is still held, but Read returns 0 and the decoder counts as at its end.
bool OggVorbisMemoryDecoder::Rewind() {
    if (!m_File) return false;
    if (OpenStream()) return true;
    ClearVorbis();
    m_AtEnd = true;
    return false;
}

// Bisects byte offsets for the page with the highest granule position not above the target, then
// decodes and discards the remainder. At 44100 Hz, 2 s is frame 88200; a page at 87000 leaves 1200
// frames, or 4800 bytes in stereo.
bool OggVorbisMemoryDecoder::Seek(double seconds) {
    if (!m_File || !m_BlockReady || seconds < 0.001) return false;
    const int64_t target = static_cast<int64_t>(std::trunc(double(m_Rate) * seconds));
    int64_t lo = 0, hi = m_FileSize, best = -1;
    int64_t bestGranule = 0;
    while (lo < hi) {
        int64_t mid = (lo + hi) / 2;
        m_Codec->reader.SetPosition(static_cast<uint32_t>(mid));
        // No page starts between here and the end, so the search goes on in the lower half.
        if (!m_Codec->reader.NextPage()) {
            hi = mid;
            continue;
        }
        int64_t granule = ogg_page_granulepos(&m_Codec->reader.GetPage());
        if (granule > target) {
            hi = mid;
            continue;
        }
        // A page on which no packet ends (granule -1) marks no position.
        if (granule >= 0 && (best == -1 || bestGranule < granule)) {
            best = mid;
            bestGranule = granule;
        }
        lo = mid + 1;
    }
    if (best == -1) {
        core::ShowMessageBox("Error", "Audio seek to time failed.");
        return false;
    }
    m_AtEnd = false;
    m_Codec->reader.SetPosition(static_cast<uint32_t>(best));
    // A granule position counts the frames up to the end of its page, so this page is read past
    // and not decoded.
    m_Codec->reader.NextPage();
    // Drops samples and overlap left from the old position, which would otherwise come out first.
    vorbis_synthesis_restart(&m_Codec->dsp);
    int64_t skip = (target - bestGranule) * 2 * m_Codec->info.channels;
    while (skip > 0) {
        uint32_t want = skip > 0x40000000 ? 0x40000000u : static_cast<uint32_t>(skip);
        uint32_t got = Read(nullptr, want);
        // The stream ended before the target, as for a time past the end.
        if (got == 0) return false;
        skip -= got;
    }
    return true;
}

// Uses a reader of its own, so playback keeps its place. It scans from one chunk before the end
// and steps back a chunk until a page with a position is found: for 20000 bytes, from 11808, 3616,
// then 0. A last granule of 441000 at 44100 Hz gives 10 s.
double OggVorbisMemoryDecoder::GetDuration() {
    if (!m_File || m_Rate <= 0) return 0.0;
    OggMemoryPageReader tail(m_Chunk);
    tail.Init(m_File, m_FileSize, m_Codec->reader.GetSerial());
    tail.LockSerial();
    const int serial = m_Codec->reader.GetSerial();
    uint32_t start = m_FileSize > m_Chunk ? m_FileSize - m_Chunk : 0;
    tail.SetPosition(start);
    int64_t lastGranule = -1;
    bool gotPage = false;
    for (;;) {
        if (tail.NextPage()) {
            const ogg_page& page = tail.GetPage();
            if (ogg_page_serialno(&page) != serial) continue;
            int64_t granule = ogg_page_granulepos(&page);
            if (granule >= 0) {
                gotPage = true;
                lastGranule = granule;
            }
            if (ogg_page_eos(&page) && granule >= 0) return double(granule) / m_Rate;
            continue;
        }
        if (gotPage && tail.IsEnded()) return double(lastGranule) / m_Rate;
        if (start == 0) return 0.0;
        start = start > m_Chunk ? start - m_Chunk : 0;
        tail.SetPosition(start);
    }
}

}  // namespace kw::sound
