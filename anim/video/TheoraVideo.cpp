/*
 * Plays Theora videos from Ogg data, either one opaque stream or a colour stream with a second one
 * for alpha. Bytes go in chunks into the Ogg sync state, come out as pages and then packets, and
 * the decoder's picture is converted into a BGRA buffer that is uploaded to the texture. Update
 * only advances the position; Draw calls CatchUp, which decodes until the streams' decodedTime
 * reaches it. A picture points into its decoder, so it is taken and converted before the next
 * packet goes in.
 */
#include "anim/video/TheoraVideo.h"

#include "anim/video/TheoraStream.h"
#include "anim/video/YuvConvert.h"
#include "core/GamePack.h"
#include "core/TimeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace kw::graphics {

namespace {

constexpr int kBadPacket = -24;  // the decoder's OC_BADPACKET

uint32_t GranuleMs(theora_state* decoder, ogg_int64_t granule) {
    // Ogg marks a page on which no packet ends with the position -1, which counts as time 0 here.
    if (granule < 0) return 0;
    const double seconds = theora_granule_time(decoder, granule);
    const double ms = seconds * 1000.0;
    // Written as a negation so that NaN gives 0 as well. The clamp below is needed because
    // converting a double beyond the range of uint32_t is undefined.
    if (!(ms > 0)) return 0;
    return ms >= 4294967295.0 ? 4294967295u : uint32_t(ms);
}

int64_t FrameDelta() {
    const int32_t delta = kw::core::CTimeManager::Instance().GetFrameDelta();
    return delta > 0 ? delta : 0;
}

bool PictureFits(const yuv_buffer& p) {
    // The chroma planes must cover half the luma size rounded up: for a width of 5, a uv_width of
    // 2 fails (4 < 5) and 3 passes.
    return p.y && p.u && p.v && p.y_width > 0 && p.y_height > 0 && p.y_width <= TheoraStream::kMaxSide &&
           p.y_height <= TheoraStream::kMaxSide && p.uv_width * 2 >= p.y_width && p.uv_height * 2 >= p.y_height;
}

}  // namespace

// Writes as many pixels as the picture has, so the caller first checks with BufferFits that the
// destination has that size.
void ConvertTheoraBuffer(uint8_t* destination, const yuv_buffer* frame) {
    if (!frame) return;
    ConvertYuvToBgra(destination, frame->y_width, frame->y_height, frame->y_stride, frame->uv_stride,
                     frame->uv_stride, frame->y, frame->u, frame->v);
}

void ConvertTheoraBufferWithAlpha(uint8_t* destination, const yuv_buffer* colour, const yuv_buffer* alpha) {
    if (!colour || !alpha || colour->y_width != alpha->y_width || colour->y_height != alpha->y_height) return;
    ConvertYuvToBgraWithAlpha(destination, colour->y_width, colour->y_height, colour->y_stride, colour->uv_stride,
                              colour->uv_stride, colour->y, colour->u, colour->v, alpha->y_stride, alpha->y);
}

// --- TheoraStream ---

void TheoraStream::Zero() {
    stream = {};
    sync = {};
    page = {};
    packet = {};
    comment = {};
    info = {};
    decoder = {};
    picture = {};
    decodedTime = 0;
    data = readPointer = nullptr;
    size = chunkSize = 0;
    endOfData = false;
    frameDecoded = false;
    syncReady = infoReady = streamReady = decoderReady = false;
    fromFileLayer = false;
}

uint32_t TheoraStream::ChunkSizeFor(uint32_t size) {
    // Smaller files get an eighth of their size rounded up to a power of two: 1000 bytes round to
    // 1024 and give 128. Up to 4 bytes the result is 0, which Setup refuses. Taking large sizes
    // out first also keeps the doubling below from overflowing.
    if (size >= 65536) return 32768;
    uint32_t p = 1;
    while (p < size) p <<= 1;
    return p / 8;
}

bool TheoraStream::Open(const char* path) {
    Release();
    if (!path) return false;
    uint32_t bytes = 0;
    const uint8_t* file = core::CGamePack::Instance().LoadFile(path, &bytes);
    if (!file) return false;
    data = readPointer = file;
    size = bytes;
    // Set before Setup, whose Release on failure then hands the file back.
    fromFileLayer = true;
    return Setup();
}

bool TheoraStream::OpenMemory(const uint8_t* bytes, uint32_t byteCount) {
    Release();
    if (!bytes) return false;
    data = readPointer = bytes;
    size = byteCount;
    return Setup();
}

bool TheoraStream::Setup() {
    chunkSize = ChunkSizeFor(size);
    if (size == 0 || chunkSize == 0) {
        Release();
        return false;
    }
    ogg_sync_init(&sync);
    // Each flag is set right after its part is initialised, so Release clears exactly what exists.
    syncReady = true;
    theora_comment_init(&comment);
    theora_info_init(&info);
    infoReady = true;
    if (!ReadHeaders()) {
        Release();
        return false;
    }
    return true;
}

bool TheoraStream::ReadHeaders() {
    int headers = 0;
    bool dataPage = false;
    while (!dataPage) {
        if (ReadChunk() == 0) return false;
        while (ogg_sync_pageout(&sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                // The first page that starts no stream ends the search.
                if (!streamReady) return false;
                ogg_stream_pagein(&stream, &page);
                dataPage = true;
                break;
            }
            if (streamReady) continue;
            // Each starting page is tried in a stream state of its own until one holds a Theora
            // header. Starting pages after that are skipped.
            ogg_stream_state trial;
            if (ogg_stream_init(&trial, ogg_page_serialno(&page)) != 0) return false;
            if (ogg_stream_pagein(&trial, &page) != 0 || ogg_stream_packetout(&trial, &packet) != 1) {
                ogg_stream_clear(&trial);
                return false;
            }
            if (theora_decode_header(&info, &comment, &packet) >= 0) {
                // The copy takes over the buffers that trial owns, so trial is not cleared on this
                // path.
                std::memcpy(&stream, &trial, sizeof(stream));
                streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&trial);
            }
        }
    }
    // The first header was read above; the comment and set-up headers follow and may span several
    // pages. Packets are drained before another page is fed in, and a gap among the headers fails
    // the load.
    while (headers < 3) {
        const int r = ogg_stream_packetout(&stream, &packet);
        if (r < 0) return false;
        if (r > 0) {
            if (theora_decode_header(&info, &comment, &packet) < 0) return false;
            ++headers;
            continue;
        }
        if (ogg_sync_pageout(&sync, &page) > 0)
            ogg_stream_pagein(&stream, &page);
        else if (ReadChunk() == 0)
            return false;
    }
    return true;
}

bool TheoraStream::InitDecoder() {
    if (!streamReady) return false;
    // Bounds each side to 1 to 4096, which keeps the BGRA buffer of PrepareBuffer at 67108864
    // bytes or less.
    if (info.width == 0 || info.height == 0 || info.width > uint32_t(kMaxSide) || info.height > uint32_t(kMaxSide))
        return false;
    if (theora_decode_init(&decoder, &info) != 0) return false;
    decoderReady = true;
    return true;
}

void TheoraStream::Release() {
    if (streamReady) ogg_stream_clear(&stream);
    if (decoderReady) theora_clear(&decoder);
    if (infoReady) {
        theora_comment_clear(&comment);
        theora_info_clear(&info);
    }
    if (syncReady) ogg_sync_clear(&sync);
    if (data && fromFileLayer) core::CGamePack::Instance().FreeFile(data);
    // Clearing the flags makes a second Release harmless. Memory given to OpenMemory is merely
    // forgotten, as it stays the caller's.
    Zero();
}

uint32_t TheoraStream::ReadChunk() {
    if (!data || !syncReady) return 0;
    const uint32_t left = uint32_t(size - uint32_t(readPointer - data));
    // The last chunk may be shorter: 1000 bytes in chunks of 128 come as seven full ones, then
    // 104, then 0 for the end.
    const uint32_t n = std::min(chunkSize, left);
    if (n == 0) return 0;
    char* buffer = ogg_sync_buffer(&sync, long(n));
    if (!buffer) return 0;
    std::memcpy(buffer, readPointer, n);
    ogg_sync_wrote(&sync, long(n));
    readPointer += n;
    return n;
}

bool TheoraStream::DecodeNextPacket() {
    if (!decoderReady) return false;
    for (;;) {
        const int r = ogg_stream_packetout(&stream, &packet);
        if (r > 0) break;
        if (r < 0) continue;  // a gap; the next packet follows
        if (ReadChunk() == 0) {
            // DecodeUntil relies on this flag to finish: a call that returns false for a bad
            // packet has still used that packet up, and at the end of the data the flag stops the
            // loop.
            endOfData = true;
            return false;
        }
        // Pages of other streams are refused by the stream state.
        while (ogg_sync_pageout(&sync, &page) > 0) ogg_stream_pagein(&stream, &page);
    }
    const int result = theora_decode_packetin(&decoder, &packet);
    if (result == kBadPacket) return false;
    // Only the result 0 marks a picture as present; other results that are not errors still move
    // the time on.
    if (result == 0) frameDecoded = true;
    decodedTime = GranuleMs(&decoder, decoder.granulepos);
    return true;
}

uint32_t TheoraStream::ComputeDuration() {
    uint32_t duration = 0;
    if (!decoderReady) return 0;
    // Looks for the last timed page in a growing tail of the file: 4096 bytes, then 8192, up to
    // 65536, or the whole file if it is shorter. If no time turns up, the duration stays 0, which
    // also turns looping off in CatchUp.
    for (uint32_t i = 1; i <= 16 && duration == 0; ++i) {
        ogg_sync_reset(&sync);
        const uint32_t n = std::min(i * 4096u, size);
        char* buffer = ogg_sync_buffer(&sync, long(n));
        if (!buffer) break;
        std::memcpy(buffer, data + (size - n), n);
        ogg_sync_wrote(&sync, long(n));
        ogg_sync_pageseek(&sync, &page);
        // The latest time of the stream's pages in the tail.
        for (;;) {
            const int r = ogg_sync_pageout(&sync, &page);
            if (r == 0) break;
            if (r < 0) continue;
            if (ogg_page_serialno(&page) == stream.serialno)
                duration = std::max(duration, GranuleMs(&decoder, ogg_page_granulepos(&page)));
        }
        if (n == size) break;
    }
    // The search overwrote the sync state, so reading starts over at the first byte. The next
    // packets are therefore the three headers again, which the callers have to step over.
    ogg_sync_reset(&sync);
    ogg_stream_reset(&stream);
    readPointer = data;
    endOfData = false;
    return duration;
}

void TheoraStream::Rewind() {
    if (!decoderReady) return;
    ogg_stream_reset(&stream);
    theora_clear(&decoder);
    decoder = {};
    frameDecoded = false;
    // The old picture pointed into the decoder just cleared.
    picture = {};
    decoderReady = theora_decode_init(&decoder, &info) == 0;
    ogg_sync_reset(&sync);
    readPointer = data;
    endOfData = false;
    decodedTime = 0;
    // From the start of the file the first three packets are headers, which the decoder refuses as
    // data; the fourth call brings the first picture.
    for (int i = 0; i < 4; ++i) DecodeNextPacket();
}

bool TheoraStream::TakePicture() {
    if (!decoderReady || !frameDecoded) return false;
    // Checked in a local first, so a picture that is refused leaves the previous one in place.
    yuv_buffer out = {};
    if (theora_decode_YUVout(&decoder, &out) != 0 || !PictureFits(out)) return false;
    picture = out;
    return true;
}

bool TheoraStream::DecodeUntil(uint32_t t) {
    bool any = false;
    while (decoderReady && !endOfData && decodedTime < t) {
        DecodeNextPacket();
        // Set for each attempt, whatever its outcome. With pictures 40 ms apart and decodedTime at
        // 40, a t of 100 takes two packets and ends at 120.
        any = true;
    }
    return any;
}

// --- CTheoraVideo ---

bool CTheoraVideo::CreateTexture() {
    const TheoraStream& first = FirstStream();
    // The buffer's size, so that every upload reads the whole buffer only.
    int w = m_Buffer ? m_BufferWidth : first.picture.y_width, h = m_Buffer ? m_BufferHeight : first.picture.y_height;
    // Without a buffer or a picture the size comes from the stream's header.
    if (w <= 0 || h <= 0) {
        w = int(first.info.width);
        h = int(first.info.height);
    }
    return CVideo::CreateTexture(w, h);
}

std::unique_ptr<uint8_t[]> CTheoraVideo::AllocateBuffer(size_t bytes) {
    // A failed allocation gives null instead of throwing, which PrepareBuffer turns into a failed
    // load.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

bool CTheoraVideo::PrepareBuffer(uint8_t fill) {
    const theora_info& info = FirstStream().info;
    m_Buffer.reset();
    m_BufferWidth = m_BufferHeight = 0;
    // The decoder's pictures have the frame size, which the decoder's set-up
    // has bounded.
    const size_t bytes = size_t(info.width) * size_t(info.height) * 4;
    if (bytes != 0) m_Buffer = AllocateBuffer(bytes);
    if (!m_Buffer) {
        std::printf("can't allocate buffer\n");
        return false;
    }
    m_BufferWidth = int(info.width);
    m_BufferHeight = int(info.height);
    // The fill is what shows until a first picture is converted: 0xFF gives opaque white, 0 full
    // transparency.
    std::memset(m_Buffer.get(), fill, bytes);
    return true;
}

bool CTheoraVideo::BufferFits(const TheoraStream& stream) const {
    const yuv_buffer& p = stream.picture;
    // The converters write by the picture's size, so a larger picture would run past the buffer.
    return m_Buffer && p.y_width == m_BufferWidth && p.y_height == m_BufferHeight;
}

void CTheoraVideo::Close() {
    if (m_Opened) {
        ReleaseStreams();
        m_Buffer.reset();
        m_BufferWidth = m_BufferHeight = 0;
        m_Position = m_Duration = 0;
        m_PauseCount = 0;
        m_Opened = m_Loop = false;
    }
    DropTexture();
}

void CTheoraVideo::Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) {
    // Decoding happens here and not in Update, so a video that is not drawn only moves its
    // position and catches up at the next draw.
    if (!m_Surface && !CreateTexture()) return;
    CatchUp();
    DrawTexture(renderer, x, y, width, height, color);
}

void CTheoraVideo::Update() {
    if (m_PauseCount == 0 && m_Opened) m_Position = uint32_t(m_Position + FrameDelta());
}

int CTheoraVideo::GetWidth() {
    // Asking for the size creates the texture when there is none yet; if that fails, the picture's
    // width is returned, which is 0 before a first picture.
    if (!m_Surface) CreateTexture();
    return m_Surface ? m_Surface->GetWidth() : FirstStream().picture.y_width;
}

int CTheoraVideo::GetHeight() {
    if (!m_Surface) CreateTexture();
    return m_Surface ? m_Surface->GetHeight() : FirstStream().picture.y_height;
}

// --- CTheoraOpaqueVideo ---

CTheoraOpaqueVideo::CTheoraOpaqueVideo() : m_Stream(std::make_unique<TheoraStream>()) {}

// Closed here and not in the base class, because Close needs ReleaseStreams of this class and the
// stream, both gone by the time a base destructor runs.
CTheoraOpaqueVideo::~CTheoraOpaqueVideo() { Close(); }

uint32_t CTheoraOpaqueVideo::GetDecodedTime() const { return m_Stream->decodedTime; }

void CTheoraOpaqueVideo::ReleaseStreams() { m_Stream->Release(); }

bool CTheoraOpaqueVideo::Load(const char* path) {
    if (m_Opened) Close();
    if (!m_Stream->Open(path)) return false;
    // The opaque converter never writes A.
    if (!m_Stream->InitDecoder() || !PrepareBuffer(0xFF)) {
        m_Stream->Release();
        return false;
    }
    m_Opened = true;
    m_Duration = m_Stream->ComputeDuration();
    m_Position = 0;
    m_Stream->decodedTime = 0;
    // ComputeDuration went back to the first byte, so three headers pass before the first picture.
    for (int i = 0; i < 4; ++i) m_Stream->DecodeNextPacket();
    ConvertFrame();
    if (CreateTexture()) UploadFrame(m_Buffer.get());
    return true;
}

void CTheoraOpaqueVideo::ConvertFrame() {
    if (m_Stream->TakePicture() && BufferFits(*m_Stream))
        ConvertTheoraBuffer(m_Buffer.get(), &m_Stream->picture);
}

void CTheoraOpaqueVideo::Seek(uint32_t t) {
    if (!m_Opened || t > m_Duration || t == m_Position) return;
    // The decoder only runs forwards, so an earlier time means starting over; a later one is
    // decoded from where the stream stands.
    if (t < m_Position) m_Stream->Rewind();
    m_Position = t;
    m_Stream->DecodeUntil(t);
    ConvertFrame();
    m_Stream->endOfData = false;
    if (!m_Surface) CreateTexture();
    UploadFrame(m_Buffer.get());
}

void CTheoraOpaqueVideo::CatchUp() {
    if (!m_Opened) return;
    // At position 10250 with a duration of 10000 this seeks to 250, which lies before the position
    // and so rewinds. A position equal to the duration does not loop yet.
    if (m_Loop && m_Duration != 0 && m_Position > m_Duration) Seek(m_Position % m_Duration);
    // Once the data has ended the last picture stays in the texture.
    if (!m_Stream->endOfData && m_Stream->decodedTime < m_Position) {
        m_Stream->DecodeUntil(m_Position);
        ConvertFrame();
        UploadFrame(m_Buffer.get());
    }
}

// --- CTheoraTranslucentVideo ---

CTheoraTranslucentVideo::CTheoraTranslucentVideo()
    : m_Colour(std::make_unique<TheoraStream>()), m_Alpha(std::make_unique<TheoraStream>()) {}

CTheoraTranslucentVideo::~CTheoraTranslucentVideo() { Close(); }

uint32_t CTheoraTranslucentVideo::GetColourTime() const { return m_Colour->decodedTime; }
uint32_t CTheoraTranslucentVideo::GetAlphaTime() const { return m_Alpha->decodedTime; }

void CTheoraTranslucentVideo::ReleaseStreams() {
    m_Colour->Release();
    m_Alpha->Release();
}

bool CTheoraTranslucentVideo::Load(const char* colourPath, const char* alphaPath) {
    if (m_Opened) Close();
    if (!m_Colour->Open(colourPath)) return false;
    // A first picture that never comes leaves the buffer transparent.
    if (!m_Alpha->Open(alphaPath) || !m_Colour->InitDecoder() || !m_Alpha->InitDecoder() || !PrepareBuffer(0)) {
        ReleaseStreams();
        return false;
    }
    m_Opened = true;
    m_Duration = m_Colour->ComputeDuration();
    m_Position = 0;
    m_Colour->decodedTime = 0;
    // The duration search sent the colour stream back to its three headers, which are stepped over
    // here. The alpha stream was not searched and still stands behind its headers, so one packet
    // brings each stream its first picture.
    for (int i = 0; i < 3; ++i) m_Colour->DecodeNextPacket();
    m_Colour->DecodeNextPacket();
    m_Alpha->DecodeNextPacket();
    ConvertFrame();
    if (CreateTexture()) UploadFrame(m_Buffer.get());
    return true;
}

void CTheoraTranslucentVideo::ConvertFrame() {
    // Both pictures are needed; with either one absent the buffer keeps its previous contents.
    if (!m_Colour->TakePicture() || !m_Alpha->TakePicture()) return;
    const yuv_buffer& c = m_Colour->picture;
    const yuv_buffer& a = m_Alpha->picture;
    // Pictures of different sizes are not shown.
    if (c.y_width != a.y_width || c.y_height != a.y_height) return;
    // Checking the colour picture is enough, as the alpha picture has the same size by now. Its
    // luma plane supplies the alpha values.
    if (BufferFits(*m_Colour)) ConvertTheoraBufferWithAlpha(m_Buffer.get(), &c, &a);
}

void CTheoraTranslucentVideo::SeekStreams(uint32_t t) {
    // The duration is that of the colour stream alone, and unlike in the opaque video a t equal to
    // it is refused.
    if (t >= m_Duration || t == m_Position) return;
    if (t < m_Position) {
        m_Colour->Rewind();
        m_Alpha->Rewind();
    }
    m_Position = t;
    for (TheoraStream* s : {m_Colour.get(), m_Alpha.get()}) {
        // Cleared before decoding, since DecodeUntil does nothing while the flag is set.
        s->endOfData = false;
        s->DecodeUntil(t);
    }
}

void CTheoraTranslucentVideo::Seek(uint32_t t) {
    if (!m_Opened) return;
    SeekStreams(t);
    ConvertFrame();
    if (!m_Surface) CreateTexture();
    UploadFrame(m_Buffer.get());
}

void CTheoraTranslucentVideo::CatchUp() {
    if (!m_Opened) return;
    if (m_Loop && m_Duration != 0 && m_Position > m_Duration) Seek(m_Position % m_Duration);
    // One stream may end before the other; decoding goes on while either has data left.
    if (m_Colour->endOfData && m_Alpha->endOfData) return;
    bool any = false;
    // The call stands before "|| any" so that it runs for the alpha stream even when the colour
    // stream has already set any. The other way round alpha would fall behind.
    for (TheoraStream* s : {m_Colour.get(), m_Alpha.get()})
        if (s->decodedTime < m_Position) any = s->DecodeUntil(m_Position) || any;
    if (any) {
        ConvertFrame();
        UploadFrame(m_Buffer.get());
    }
}

}  // namespace kw::graphics
