#pragma once
// Reads the VP8 video track of a WebM file block by block and feeds the
// blocks to a VP8 decoder. The container is indexed once at open with
// libwebm's callback parser (block times, key flags, where each block's
// first frame lies); the cursor then walks that index and the frames are
// read on demand through the reader. Block times are milliseconds.
//
// One thread at a time: the main thread, or the worker of a decode-ahead
// task while the main thread leaves the reader alone.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct vpx_codec_ctx;
struct vpx_image;

namespace kw::graphics {

// The byte source the parser and the frame reads go through: a file on
// disk, a window of an open stream (the packed data file), or memory.
class KWMkvReader {
public:
    KWMkvReader() = default;
    virtual ~KWMkvReader();
    KWMkvReader(const KWMkvReader&) = delete;
    KWMkvReader& operator=(const KWMkvReader&) = delete;

    // 0 on success, -1 on failure.
    int OpenPath(const char* path);
    // Takes over the stream (closed by Close); -1 when it is null or a
    // stream is already held.
    int OpenFileWindow(FILE* stream, int64_t offset, int64_t length);
    // The block stays the caller's and must outlive the reader.
    int OpenMemory(const void* data, int64_t length);
    // 0 when all length bytes at position were read; -1 otherwise.
    virtual int Read(int64_t position, int64_t length, unsigned char* destination);
    // Both set to the readable size (either may be null); -1 without data.
    virtual int Length(int64_t* total, int64_t* available);
    void Close();

private:
    int64_t m_Length = 0;
    FILE* m_File = nullptr;
    int64_t m_BaseOffset = 0;
    const uint8_t* m_Memory = nullptr;
};

// One block of the index.
struct WebMBlock {
    uint64_t track = 0;
    int64_t time = 0;  // ms
    bool key = false;
    int frames = 0;
    uint64_t framePosition = 0;  // the first frame, in the reader's bytes
    uint64_t frameSize = 0;
};

struct WebMTrackInfo {
    uint64_t number = 0;
    uint64_t type = 0;  // 1 video
    uint64_t width = 0, height = 0;
    bool vp8 = false;
};

// The parsed segment: tracks, duration and every cluster's blocks in file
// order.
class WebMSegment {
public:
    struct Cluster {
        std::vector<WebMBlock> blocks;
    };
    // 0 on success; a negative parser status for malformed or truncated data.
    int Load(KWMkvReader& reader);

    std::vector<Cluster> clusters;
    std::vector<WebMTrackInfo> tracks;
    int64_t durationNs = -1;  // -1 when the file has none
    uint64_t timecodeScale = 1000000;
};

// A position in the index: the cluster and the block in it; block ==
// cluster's size is the end of the cluster, cluster == the count the end
// of the segment.
struct WebMEntry {
    int cluster = 0;
    int block = 0;
};

class WebMBlockCursor {
public:
    WebMBlockCursor(const WebMSegment* segment, uint64_t track, int64_t durationMs);

    void Rewind();
    const WebMBlock* Next();
    const WebMBlock* Current() const;
    int64_t CurrentTime() const;
    int64_t CurrentDuration() const;
    void PeekNext(int64_t& time, int64_t& duration) const;
    bool IsTimeInCurrent(int64_t t) const;
    void Push();
    void Pop();
    void SetEntry(const WebMEntry& entry);
    WebMEntry GetEntry() const { return m_Entry; }
    int GetCluster() const { return m_Entry.cluster; }
    // The block to start decoding from for the frame shown at t; count is
    // the number of blocks to decode from it to the one holding t.
    const WebMBlock* Seek(int64_t t, bool& decodeNeeded, int& count);
    int64_t GetDuration() const { return m_Duration; }

private:
    struct Saved {
        WebMEntry entry;
        bool beforeFirst;
    };
    const WebMBlock* At(const WebMEntry& e) const;
    // Next on a given position.
    const WebMBlock* Step(WebMEntry& entry, bool& beforeFirst) const;
    bool Matches(const WebMBlock* b) const { return b && b->track == m_Track && b->frames > 0; }

    uint64_t m_Track;
    const WebMSegment* m_Segment;
    WebMEntry m_Entry;
    bool m_BeforeFirst = true;
    int64_t m_Duration;
    std::vector<Saved> m_Stack;
};

class WebMTrackReader {
public:
    // Limits on what a file may ask for.
    static constexpr uint64_t kMaxSide = 4096;
    static constexpr uint64_t kMaxFrameBytes = 16u << 20;

    WebMTrackReader();
    ~WebMTrackReader();
    WebMTrackReader(const WebMTrackReader&) = delete;
    WebMTrackReader& operator=(const WebMTrackReader&) = delete;

    // From the packed data file when it holds the path, else from the disk.
    bool Open(const char* path);
    // A memory block that must outlive the reader (fuzzing, tests).
    bool OpenMemory(const void* data, int64_t size);
    void Close();

    void DecodeCurrent();
    void DecodeNext();
    // The newest decoded picture of the track's size, valid until the next
    // decode; null when there is none.
    const vpx_image* GetFrame();
    void SeekTo(int64_t t);
    int DecodeAhead();
    void SkipBlocks(int n);
    void GetCurrentTimes(int64_t& time, int64_t& duration);
    void PeekNext(int64_t& time, int64_t& duration);
    void PeekNextNonZero(int64_t& time, int64_t& duration);

    int64_t GetDuration() const { return m_Duration; }
    int64_t GetWidth() const { return m_Width; }
    int64_t GetHeight() const { return m_Height; }
    bool IsOpened() const { return m_Opened; }
    WebMBlockCursor* GetCursor() { return m_Cursor.get(); }
    // Blocks handed to the decoder since the open (tests).
    int GetDecodeCount() const { return m_DecodeCount; }

private:
    bool OpenReader();

    std::unique_ptr<KWMkvReader> m_Reader;
    std::unique_ptr<WebMSegment> m_Segment;
    std::unique_ptr<vpx_codec_ctx> m_Decoder;  // zeroed while closed
    bool m_Opened = false;
    std::unique_ptr<WebMBlockCursor> m_Cursor;
    uint64_t m_Track = uint64_t(-1);
    std::unique_ptr<uint8_t[]> m_FrameData;
    uint64_t m_FrameCapacity = 0;
    int64_t m_Duration = 0;
    int64_t m_Width = 0, m_Height = 0;
    const vpx_image* m_Picture = nullptr;
    int m_DecodeCount = 0;
};

}  // namespace kw::graphics
