/*
 * Turns a WebM file into VP8 pictures that can be stepped through or sought by time. Opening runs
 * the parser once to fill a WebMSegment, checks the first video track and its frame ranges, then
 * starts the decoder. After that WebMBlockCursor chooses a block, and DecodeCurrent reads its
 * bytes and decodes them. Cursor and decoder are separate states that must stay in step, because
 * VP8 frames build on earlier ones; callers of DecodeAhead restore the step with SkipBlocks.
 */
#include "anim/video/WebmTrackReader.h"

#include "core/FileHelpers.h"
#include "core/GamePack.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_image.h>
#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kw::graphics {

// --- KWMkvReader ---

KWMkvReader::~KWMkvReader() { Close(); }

int KWMkvReader::OpenPath(const char* path) {
    if (!path || m_File || m_Memory) return -1;
    FILE* f = kw::core::OpenFileA(path, "rb");
    if (!f) return -1;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return -1;
    }
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    m_File = f;
    m_Length = size;
    m_BaseOffset = 0;
    return 0;
}

int KWMkvReader::OpenFileWindow(FILE* stream, int64_t offset, int64_t length) {
    if (!stream || m_File || m_Memory || offset < 0 || length < 0) return -1;
    m_File = stream;
    m_BaseOffset = offset;
    m_Length = length;
    return 0;
}

int KWMkvReader::OpenMemory(const void* data, int64_t length) {
    if (!data || m_File || length < 0) return -1;
    m_Memory = static_cast<const uint8_t*>(data);
    m_Length = length;
    m_BaseOffset = 0;
    return 0;
}

int KWMkvReader::Read(int64_t position, int64_t length, unsigned char* destination) {
    if (position < 0 || length < 0 || position >= m_Length) return -1;
    if (length == 0) return 0;
    if (!destination) return -1;
    if (m_File) {
        // Written as a subtraction because position + length could overflow; position is already
        // known to be below m_Length.
        if (length > m_Length - position) return -1;
        // Positions count from the start of the window: with a base offset of 1000, position 20
        // seeks to byte 1020.
        if (fseeko(m_File, off_t(m_BaseOffset + position), SEEK_SET) != 0) return -1;
        return std::fread(destination, 1, size_t(length), m_File) == size_t(length) ? 0 : -1;
    }
    if (m_Memory) {
        length = std::min(length, m_Length - position);
        std::memcpy(destination, m_Memory + position, size_t(length));
        return 0;
    }
    return -1;
}

int KWMkvReader::Length(int64_t* total, int64_t* available) {
    if (!m_File && !m_Memory) return -1;
    if (total) *total = m_Length;
    if (available) *available = m_Length;
    return 0;
}

void KWMkvReader::Close() {
    if (m_File) std::fclose(m_File);
    m_File = nullptr;
    m_Memory = nullptr;
    m_Length = 0;
    m_BaseOffset = 0;
}

// --- Segment index ---

namespace {

// The parser reads sequentially through this.
class ParserInput : public webm::Reader {
public:
    explicit ParserInput(KWMkvReader& reader) : m_Reader(reader) { reader.Length(&m_Length, nullptr); }

    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override {
        *done = 0;
        if (m_Position >= uint64_t(m_Length)) return webm::Status(webm::Status::kEndOfFile);
        // Cut to what is left, since a file read past the end is refused whole. With 10 bytes left
        // and 32 asked for, the parser gets 10 and kOkPartial, then kEndOfFile.
        uint64_t n = std::min<uint64_t>(count, uint64_t(m_Length) - m_Position);
        if (m_Reader.Read(int64_t(m_Position), int64_t(n), buffer) != 0)
            return webm::Status(webm::Status::kEndOfFile);
        m_Position += n;
        *done = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    webm::Status Skip(std::uint64_t count, std::uint64_t* done) override {
        *done = 0;
        if (m_Position >= uint64_t(m_Length)) return webm::Status(webm::Status::kEndOfFile);
        uint64_t n = std::min<uint64_t>(count, uint64_t(m_Length) - m_Position);
        // Nothing is read here, so indexing can pass over frame data without loading it.
        m_Position += n;
        *done = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    std::uint64_t Position() const override { return m_Position; }

private:
    KWMkvReader& m_Reader;
    int64_t m_Length = 0;
    uint64_t m_Position = 0;
};

// Ticks times a scale in nanoseconds, cut to whole milliseconds: 41 ticks at 500000 give 20.
// Floating point keeps the product from overflowing, and the clamps come first because converting
// an out-of-range value to an integer is undefined.
int64_t ScaledMs(int64_t ticks, uint64_t scale) {
    long double ms = (long double)ticks * (long double)scale / 1000000.0L;
    if (ms > 9.0e15L) return int64_t(9.0e15);
    if (ms < -9.0e15L) return int64_t(-9.0e15);
    return int64_t(ms);
}

// A block is built up in m_Pending: Begin starts it, OnFrame adds where its data lies, and Finish
// stores it in the newest cluster. Blocks of every track are stored; the cursor filters them.
class IndexBuilder : public webm::Callback {
public:
    explicit IndexBuilder(WebMSegment& segment) : m_Segment(segment) {}

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        if (info.timecode_scale.is_present() && info.timecode_scale.value() > 0)
            m_Segment.timecodeScale = info.timecode_scale.value();
        if (info.duration.is_present()) {
            // The duration is in ticks, so 2500.0 at the default scale becomes 2.5e9 ns. An
            // infinite, non-positive or too large value leaves durationNs at -1, and OpenReader
            // then uses the last block's time.
            double ns = info.duration.value() * double(m_Segment.timecodeScale);
            if (std::isfinite(ns) && ns > 0 && ns < 9.0e18) m_Segment.durationNs = int64_t(ns);
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
        WebMTrackInfo t;
        t.number = entry.track_number.value();
        t.type = uint64_t(entry.track_type.value());
        t.vp8 = entry.codec_id.value() == "V_VP8";
        if (entry.video.is_present()) {
            t.width = entry.video.value().pixel_width.value();
            t.height = entry.video.value().pixel_height.value();
        }
        m_Segment.tracks.push_back(t);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override {
        *action = webm::Action::kRead;
        m_Segment.clusters.emplace_back();
        // Capped so that adding a block's 16-bit offset cannot overflow.
        m_ClusterTime = int64_t(std::min<uint64_t>(cluster.timecode.value(), uint64_t(INT64_MAX / 4)));
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override {
        *action = webm::Action::kRead;
        Begin(block);
        // A simple block carries its key flag itself and can be stored at its own end. A block in
        // a group has to wait for OnBlockGroupEnd, when its references are known.
        m_Pending.key = block.is_key_frame;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override {
        Finish();
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                              webm::Action* action) override {
        *action = webm::Action::kRead;
        Begin(block);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override {
        // A block that refers to no other block is a key frame.
        m_Pending.key = group.references.empty();
        Finish();
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata& frame, webm::Reader* reader,
                         std::uint64_t* remaining) override {
        // Only the first frame of a laced block is located; the others are just counted.
        if (m_InBlock && m_FrameCount == 0) {
            m_Pending.framePosition = frame.position;
            m_Pending.frameSize = frame.size;
        }
        ++m_FrameCount;
        return Skip(reader, remaining);
    }

private:
    void Begin(const webm::Block& block) {
        m_Pending = WebMBlock{};
        m_Pending.track = block.track_number;
        // Block times are relative to their cluster: cluster 1000 and block 33 give 1033 ms at the
        // default scale.
        m_Pending.time = ScaledMs(m_ClusterTime + block.timecode, m_Segment.timecodeScale);
        m_Pending.frames = block.num_frames;
        m_InBlock = true;
        m_FrameCount = 0;
    }
    void Finish() {
        if (!m_InBlock) return;
        m_InBlock = false;
        // A count of zero makes Matches pass over a block in which no frame was seen.
        if (m_FrameCount == 0) m_Pending.frames = 0;
        if (m_Segment.clusters.empty()) m_Segment.clusters.emplace_back();
        m_Segment.clusters.back().blocks.push_back(m_Pending);
    }

    WebMSegment& m_Segment;
    int64_t m_ClusterTime = 0;
    WebMBlock m_Pending;
    bool m_InBlock = false;
    int m_FrameCount = 0;
};

}  // namespace

int WebMSegment::Load(KWMkvReader& reader) {
    clusters.clear();
    tracks.clear();
    durationNs = -1;
    timecodeScale = 1000000;
    int64_t length = 0;
    if (reader.Length(&length, nullptr) != 0 || length <= 0) return -1;
    ParserInput input(reader);
    IndexBuilder builder(*this);
    webm::WebmParser parser;
    webm::Status status(webm::Status::kOkPartial);
    try {
        status = parser.Feed(&builder, &input);
    } catch (const std::bad_alloc&) {
        return webm::Status::kNotEnoughMemory;
    }
    if (!status.completed_ok()) return status.code < 0 ? status.code : -1;
    return 0;
}

// --- WebMBlockCursor ---

WebMBlockCursor::WebMBlockCursor(const WebMSegment* segment, uint64_t track, int64_t durationMs)
    : m_Track(track), m_Segment(segment), m_Duration(durationMs) {
    Rewind();
}

const WebMBlock* WebMBlockCursor::At(const WebMEntry& e) const {
    if (!m_Segment || e.cluster < 0 || size_t(e.cluster) >= m_Segment->clusters.size()) return nullptr;
    const auto& blocks = m_Segment->clusters[size_t(e.cluster)].blocks;
    if (e.block < 0 || size_t(e.block) >= blocks.size()) return nullptr;
    return &blocks[size_t(e.block)];
}

void WebMBlockCursor::Rewind() {
    m_Entry = WebMEntry{0, 0};
    // Entry {0, 0} alone would mean that block 0 has already been visited; the flag makes the next
    // step try it first.
    m_BeforeFirst = true;
}

// Moves the given position, not the cursor's own, so the const look-ahead methods can run it on
// copies. Blocks of other tracks or without frames are passed over. Once at the end, further calls
// return null.
const WebMBlock* WebMBlockCursor::Step(WebMEntry& entry, bool& beforeFirst) const {
    if (!m_Segment) return nullptr;
    const int clusterCount = int(m_Segment->clusters.size());
    if (entry.cluster >= clusterCount) return nullptr;
    if (beforeFirst) {
        beforeFirst = false;
        const WebMBlock* b = At(entry);
        if (Matches(b)) return b;
    }
    for (;;) {
        // With clusters of 2, 0 and 1 blocks, the step from {0, 1} goes through {0, 2} and {1, 0}
        // to {2, 0}.
        ++entry.block;
        // Empty clusters are passed over.
        while (size_t(entry.block) >= m_Segment->clusters[size_t(entry.cluster)].blocks.size()) {
            if (++entry.cluster >= clusterCount) {
                entry.block = 0;
                return nullptr;
            }
            entry.block = 0;
        }
        const WebMBlock* b = At(entry);
        if (Matches(b)) return b;
    }
}

const WebMBlock* WebMBlockCursor::Next() { return Step(m_Entry, m_BeforeFirst); }

const WebMBlock* WebMBlockCursor::Current() const {
    if (m_BeforeFirst) return nullptr;
    const WebMBlock* b = At(m_Entry);
    return Matches(b) ? b : nullptr;
}

int64_t WebMBlockCursor::CurrentTime() const {
    const WebMBlock* b = Current();
    return b ? b->time : 0;
}

// A block lasts until the next matching one, and the last until the track's end: times 0, 40 and
// 80 in a track of 120 ms last 40 each. When two blocks share a time, the first has a duration of
// 0.
int64_t WebMBlockCursor::CurrentDuration() const {
    const WebMBlock* b = Current();
    if (!b) return 0;
    WebMEntry e = m_Entry;
    bool beforeFirst = false;
    const WebMBlock* next = Step(e, beforeFirst);
    return next ? next->time - b->time : m_Duration - b->time;
}

void WebMBlockCursor::PeekNext(int64_t& time, int64_t& duration) const {
    WebMEntry e = m_Entry;
    bool beforeFirst = m_BeforeFirst;
    const WebMBlock* first = Step(e, beforeFirst);
    if (!first) {
        time = 0;
        duration = 0;
        return;
    }
    time = first->time;
    const WebMBlock* second = Step(e, beforeFirst);
    duration = second ? second->time - time : m_Duration - time;
}

bool WebMBlockCursor::IsTimeInCurrent(int64_t t) const {
    const WebMBlock* b = Current();
    // The end is exclusive: a block at 40 lasting 40 holds 79 but not 80, and one of duration 0
    // holds no time at all.
    return b && b->time <= t && t < b->time + CurrentDuration();
}

// The flag is saved too; without it, a return to a rewound cursor would skip block 0.
void WebMBlockCursor::Push() { m_Stack.push_back({m_Entry, m_BeforeFirst}); }

void WebMBlockCursor::Pop() {
    if (m_Stack.empty()) return;
    m_Entry = m_Stack.back().entry;
    m_BeforeFirst = m_Stack.back().beforeFirst;
    m_Stack.pop_back();
}

// The entry counts as already visited, so Next moves past it.
void WebMBlockCursor::SetEntry(const WebMEntry& entry) {
    m_Entry = entry;
    m_BeforeFirst = false;
}

// Leaves the cursor on the block it returns, so the caller can go on with Next. Take blocks at 0
// (key), 40, 80, 120 (key) and 160 in 200 ms: a seek to 80 from a rewound cursor returns block 0
// and count 3; from 40 it returns block 40 and count 2, the current block included. A time at or
// past the duration gives null and moves nothing.
const WebMBlock* WebMBlockCursor::Seek(int64_t t, bool& decodeNeeded, int& count) {
    decodeNeeded = false;
    count = 0;
    if (t >= m_Duration) return nullptr;
    int64_t oldTime = 4294967295LL;
    const WebMBlock* current = Current();
    if (current) {
        if (IsTimeInCurrent(t)) return current;
        oldTime = current->time;
    }
    // Going forward, decoding can carry on from the current block unless a later key frame at or
    // before t offers a shorter way: from 40 to 170 it starts at 120.
    if (current && t >= oldTime) {
        const WebMEntry start = m_Entry;
        bool found = false;
        WebMEntry lastKey;
        while (const WebMBlock* b = Next()) {
            if (!b->key) continue;
            if (b->time > t) break;
            lastKey = m_Entry;
            found = true;
        }
        SetEntry(found ? lastKey : start);
    } else {
        // Going back, or with no current block, decoding needs a key frame to start from, so the
        // search begins at the first block.
        Rewind();
        bool found = false;
        WebMEntry lastKey;
        while (const WebMBlock* b = Next()) {
            if (b->time > t) break;
            if (b->key) {
                lastKey = m_Entry;
                found = true;
            }
        }
        if (found) {
            SetEntry(lastKey);
        } else {
            // No key frame at or before t: start from the first block.
            Rewind();
            if (!Next()) return nullptr;
        }
    }
    // Here decodeNeeded stays false although the cursor may have moved; SeekTo compares times to
    // see whether this block still has to be decoded.
    if (IsTimeInCurrent(t)) return Current();
    int n = 1;
    Push();
    while (const WebMBlock* b = Next()) {
        ++n;
        if (b->time == oldTime) {
            // The decoder already shows this block: count from here.
            const WebMEntry here = m_Entry;
            n = 1;
            Pop();
            SetEntry(here);
            Push();
        } else if (IsTimeInCurrent(t)) {
            break;
        }
    }
    Pop();
    decodeNeeded = true;
    count = n;
    return Current();
}

// --- WebMTrackReader ---

WebMTrackReader::WebMTrackReader() : m_Decoder(std::make_unique<vpx_codec_ctx_t>()) {}

WebMTrackReader::~WebMTrackReader() { Close(); }

bool WebMTrackReader::Open(const char* path) {
    Close();
    if (!path) return false;
    m_Reader = std::make_unique<KWMkvReader>();
    int result = -1;
    if (core::CGamePack::IsSafePath(path)) {
        uint32_t offset = 0, size = 0;
        if (FILE* stream = core::CGamePack::Instance().OpenFileStream(path, &offset, &size)) {
            result = m_Reader->OpenFileWindow(stream, offset, size);
            // The reader did not take the stream over, so it is still ours to close.
            if (result != 0) std::fclose(stream);
        } else {
            result = m_Reader->OpenPath(path);
        }
    } else {
        result = m_Reader->OpenPath(path);
    }
    if (result != 0) {
        Close();
        return false;
    }
    return OpenReader();
}

bool WebMTrackReader::OpenMemory(const void* data, int64_t size) {
    Close();
    m_Reader = std::make_unique<KWMkvReader>();
    if (m_Reader->OpenMemory(data, size) != 0) {
        Close();
        return false;
    }
    return OpenReader();
}

// Expects m_Reader to hold data. On failure m_Opened stays false and the members set so far remain
// until the next Close.
bool WebMTrackReader::OpenReader() {
    m_Segment = std::make_unique<WebMSegment>();
    if (m_Segment->Load(*m_Reader) < 0) return false;

    const WebMTrackInfo* video = nullptr;
    for (const auto& t : m_Segment->tracks)
        if (t.type == 1) {
            video = &t;
            break;
        }
    if (!video || !video->vp8) return false;
    if (video->width == 0 || video->height == 0 || video->width > kMaxSide || video->height > kMaxSide)
        return false;
    m_Track = video->number;
    m_Width = int64_t(video->width);
    m_Height = int64_t(video->height);

    // Every frame must lie inside the data; the largest sizes the buffer.
    int64_t length = 0;
    m_Reader->Length(&length, nullptr);
    uint64_t largest = 0;
    int64_t lastTime = 0;
    bool any = false;
    for (const auto& c : m_Segment->clusters)
        for (const auto& b : c.blocks) {
            if (b.track != m_Track || b.frames <= 0) continue;
            // The position is checked before it is subtracted, as the unsigned difference would
            // wrap. In 1000 bytes, a frame of 20 at 990 is refused because 10 remain.
            if (b.frameSize > kMaxFrameBytes || b.framePosition > uint64_t(length) ||
                b.frameSize > uint64_t(length) - b.framePosition)
                return false;
            largest = std::max(largest, b.frameSize);
            lastTime = any ? std::max(lastTime, b.time) : b.time;
            any = true;
        }
    if (!any) return false;
    // Without a duration the last block's time ends the track.
    m_Duration = m_Segment->durationNs >= 0 ? m_Segment->durationNs / 1000000 : std::max<int64_t>(lastTime, 0);
    // The cursor keeps a bare pointer to the segment, so it has to go before the segment does, as
    // in Close.
    m_Cursor = std::make_unique<WebMBlockCursor>(m_Segment.get(), m_Track, m_Duration);

    m_FrameData.reset(new (std::nothrow) uint8_t[size_t(std::max<uint64_t>(largest, 1))]);
    if (!m_FrameData) return false;
    m_FrameCapacity = largest;

    if (vpx_codec_dec_init(m_Decoder.get(), vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) return false;
    // Set last, because it tells Close that there is a decoder context to destroy.
    m_Opened = true;
    return true;
}

void WebMTrackReader::Close() {
    m_Cursor.reset();
    m_Reader.reset();
    m_FrameData.reset();
    m_FrameCapacity = 0;
    m_Segment.reset();
    if (m_Opened) vpx_codec_destroy(m_Decoder.get());
    *m_Decoder = vpx_codec_ctx_t{};
    m_Opened = false;
    m_Picture = nullptr;
    m_Track = uint64_t(-1);
    m_Duration = 0;
    m_Width = m_Height = 0;
    m_DecodeCount = 0;
}

// Feeds the cursor's block to the decoder without moving the cursor. Blocks must come in order
// from a key frame, since a picture can build on the ones before. If the bytes cannot be read, the
// last picture stays.
void WebMTrackReader::DecodeCurrent() {
    if (!m_Opened || !m_Cursor) return;
    const WebMBlock* b = m_Cursor->Current();
    if (!b || b->frameSize > m_FrameCapacity) return;
    if (m_Reader->Read(int64_t(b->framePosition), int64_t(b->frameSize), m_FrameData.get()) != 0) return;
    ++m_DecodeCount;
    if (vpx_codec_decode(m_Decoder.get(), m_FrameData.get(), unsigned(b->frameSize), nullptr, 1) != VPX_CODEC_OK) {
        // The decoder may have dropped the buffers of the last picture.
        m_Picture = nullptr;
        return;
    }
    vpx_codec_iter_t iter = nullptr;
    if (const vpx_image_t* img = vpx_codec_get_frame(m_Decoder.get(), &iter)) {
        // The decoded size comes from the VP8 data and can differ from the track entry's. Such a
        // picture is dropped, because GetFrame promises the track's size.
        const bool fits = int64_t(img->d_w) == m_Width && int64_t(img->d_h) == m_Height &&
                          (img->fmt == VPX_IMG_FMT_I420 || img->fmt == VPX_IMG_FMT_YV12);
        m_Picture = fits ? img : nullptr;
    }
}

void WebMTrackReader::DecodeNext() {
    if (!m_Cursor) return;
    if (m_Cursor->Next()) DecodeCurrent();
}

const vpx_image* WebMTrackReader::GetFrame() { return m_Picture; }

// Brings cursor and decoder together to the block that holds t; a time at or past the duration
// changes nothing.
void WebMTrackReader::SeekTo(int64_t t) {
    if (!m_Cursor || m_Duration < t) return;
    const int64_t previous = m_Cursor->Current() ? m_Cursor->CurrentTime() : -1;
    bool decodeNeeded = false;
    int count = 0;
    const WebMBlock* start = m_Cursor->Seek(t, decodeNeeded, count);
    if (!start) return;
    if (decodeNeeded) {
        // The decoder already has the start block, so it is stepped over: from 40 to 80, the count
        // of 2 falls to 1 and only 80 is decoded.
        if (start->time == previous) {
            --count;
            m_Cursor->Next();
        }
        if (count > 0) {
            DecodeCurrent();
            --count;
            while (count > 0 && m_Cursor->Next()) {
                DecodeCurrent();
                --count;
            }
        }
    } else if (m_Cursor->CurrentTime() != previous) {
        // The block found holds t by itself but is not the one shown, as when a seek from 40 to
        // 130 lands on a key frame at 120.
        DecodeCurrent();
    }
}

// Decodes up to and including the next block whose duration is not 0, then puts the cursor back,
// which leaves the decoder ahead of it. The returned count has to go to SkipBlocks before anything
// else is decoded. With 40 current and 80, 80, 120 to follow, both blocks at 80 are decoded and
// the result is 2.
int WebMTrackReader::DecodeAhead() {
    if (!m_Cursor) return 0;
    int count = 0;
    m_Cursor->Push();
    while (m_Cursor->Next()) {
        DecodeCurrent();
        ++count;
        if (m_Cursor->CurrentDuration() != 0) break;
    }
    m_Cursor->Pop();
    return count;
}

// Moves without decoding, to catch up with blocks that DecodeAhead has already fed to the decoder.
void WebMTrackReader::SkipBlocks(int n) {
    if (!m_Cursor) return;
    for (int i = 0; i < n; ++i) m_Cursor->Next();
}

void WebMTrackReader::GetCurrentTimes(int64_t& time, int64_t& duration) {
    time = m_Cursor ? m_Cursor->CurrentTime() : 0;
    duration = m_Cursor ? m_Cursor->CurrentDuration() : 0;
}

void WebMTrackReader::PeekNext(int64_t& time, int64_t& duration) {
    time = duration = 0;
    if (m_Cursor) m_Cursor->PeekNext(time, duration);
}

void WebMTrackReader::PeekNextNonZero(int64_t& time, int64_t& duration) {
    PeekNext(time, duration);
    if (duration != 0 || !m_Cursor) return;
    // A next block of duration 0 is passed over to look at the one after it; Push and Pop keep the
    // cursor where it was.
    m_Cursor->Push();
    m_Cursor->Next();
    m_Cursor->PeekNext(time, duration);
    m_Cursor->Pop();
}

}  // namespace kw::graphics
