/*
 * Checks WebM playback at two levels against the known layout of the demo files. The reader tests
 * drive a WebMTrackReader directly: its cursor walks the blocks, while decoding, seeking and
 * decode-ahead are judged by block counts, times and converted pixels. The video tests run the
 * same steps twice, once on the main thread and once with a started pool, and compare the surface
 * with a picture decoded by a separate reader. The pool has to be running before a video is
 * constructed, because the decoding mode is fixed there. The last tests cover the factories,
 * packed files, refused buffers and WebM files built in memory.
 */
#include "anim/video/Video.h"
#include "anim/video/WebmTrackReader.h"
#include "anim/video/TheoraVideo.h"
#include "anim/video/WebmVideo.h"
#include "core/GamePack.h"
#include "core/PackWriter.h"
#include "core/Log.h"
#include "core/ThreadPool.h"
#include "tests/anim/VideoTestSupport.h"

#include <gtest/gtest.h>
#include <vpx/vpx_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kw::graphics;
using namespace kw::graphics::test;
using kw::mt::CThreadPool;

namespace {

constexpr const char* kOpaque = "videos/opaque.webm";
constexpr const char* kColour = "videos/colour.webm";
constexpr const char* kAlpha = "videos/alpha.webm";
constexpr int64_t kFrameMs = 40;  // 25 frames a second
// 75 blocks of 40 ms: the last one starts at 2960 and lasts until 3000, so 2999 is the last time
// that can be sought.
constexpr int64_t kDuration = 3000;

// Blocks the reader handed to the decoder during f.
template <class F>
int DecodedDuring(WebMTrackReader& reader, F f) {
    // The counter runs on over the reader's life, so only the difference across f says what one
    // call cost.
    const int before = reader.GetDecodeCount();
    f();
    return reader.GetDecodeCount() - before;
}

// Message boxes are caught here instead of shown.
struct Boxes {
    // The presenter is a plain function pointer and carries no object, so the caught texts have to
    // live in static storage shared by all Boxes objects.
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    // Caption and text are joined with a bar, so one string comparison covers both, as in
    // "Error|Can't load ...".
    static int Present(const char* caption, const char* text) {
        Texts().push_back(std::string(caption) + "|" + text);
        return 0;
    }
    // The list outlives a Boxes object, so it is emptied here; otherwise the counts in one test
    // would include boxes from an earlier one. Suppression is switched off so that the messages
    // reach the presenter.
    Boxes() {
        Texts().clear();
        kw::core::SetMessageBoxesSuppressed(false);
        kw::core::SetMessageBoxPresenter(&Present);
    }
    // Takes the presenter out again when the test leaves its scope, also when a failed ASSERT
    // returns early.
    ~Boxes() { kw::core::SetMessageBoxPresenter(nullptr); }
};

}  // namespace

// --- The track reader ---

class WebmTrackReaderTest : public ::testing::Test {
protected:
    // The video paths are relative, so the folder is entered before a test body opens its first
    // file.
    void SetUp() override { EnterBinFolder(); }
};

// A fresh cursor stands before the first block, so the first Next gives block 0 and the running
// count times 40 gives the expected time. The key frames at 0, 1000 and 2000 split the file into
// groups of 25 blocks; the decode counts in the seek test rest on this.
TEST_F(WebmTrackReaderTest, DemoVideoOpensWithItsSizeDurationAndBlocks) {
    WebMTrackReader reader;
    ASSERT_TRUE(reader.Open(kOpaque));
    EXPECT_TRUE(reader.IsOpened());
    EXPECT_EQ(reader.GetWidth(), 320);
    EXPECT_EQ(reader.GetHeight(), 240);
    EXPECT_EQ(reader.GetDuration(), kDuration);
    WebMBlockCursor& cursor = *reader.GetCursor();
    std::vector<int64_t> keys;
    int blocks = 0;
    while (const WebMBlock* b = cursor.Next()) {
        EXPECT_EQ(b->time, blocks * kFrameMs);
        if (b->key) keys.push_back(b->time);
        ++blocks;
    }
    EXPECT_EQ(blocks, 75);
    EXPECT_EQ(keys, (std::vector<int64_t>{0, 1000, 2000}));
    EXPECT_EQ(cursor.Next(), nullptr) << "the end stays the end";
    // Past the end there is no current block either: Current gives null and does not stay on block
    // 74.
    EXPECT_EQ(cursor.Current(), nullptr);
}

TEST_F(WebmTrackReaderTest, AudioTrackBeforeTheVideoTrackIsPassedOver) {
    WebMTrackReader reader;
    ASSERT_TRUE(reader.Open("videos/audiofirst.webm"));
    EXPECT_EQ(reader.GetWidth(), 320);
    reader.DecodeNext();
    ASSERT_NE(reader.GetFrame(), nullptr);
    EXPECT_EQ(reader.GetFrame()->d_w, 320u);
    // DecodeNext has already moved the shared cursor onto the first block, so the count starts at
    // 1 and the loop adds the remaining 74.
    int blocks = 1;
    while (reader.GetCursor()->Next()) ++blocks;
    EXPECT_EQ(blocks, 75) << "audio blocks must not count as video";
}

// Feeds each damaged file to the reader twice, from disk and from memory, and expects both ways to
// refuse it. A refused reader must stay usable as a closed one: decoding on it gives no frame, and
// closing it repeatedly does no harm.
TEST_F(WebmTrackReaderTest, MalformedAndTruncatedFilesAreRefusedCleanly) {
    const std::vector<uint8_t> good = ReadBytes(kOpaque);
    ASSERT_GT(good.size(), 10000u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not ebml", std::vector<uint8_t>(4096, 0x41)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
    cases.push_back({"half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))});
    // The smallest possible truncation: the frames before the cut are intact, yet the file must be
    // refused when it is opened and not later when playback gets there.
    cases.push_back({"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    std::vector<uint8_t> hugeSize = good;
    // The segment's size field claims far more than the file holds.
    for (size_t i = 0; i + 4 < hugeSize.size(); ++i)
        if (hugeSize[i] == 0x18 && hugeSize[i + 1] == 0x53 && hugeSize[i + 2] == 0x80 && hugeSize[i + 3] == 0x67) {
            // 0x01 announces an eight-byte size field, so seven value bytes follow at offsets 5 to
            // 11. They are 0xFE and not 0xFF because a size with all value bits set means
            // "unknown" in EBML, which would be a different case from a size that is too large.
            hugeSize[i + 4] = 0x01;
            for (int k = 5; k < 12; ++k) hugeSize[i + size_t(k)] = 0xFE;
            break;
        }
    cases.push_back({"segment larger than file", hugeSize});
    for (const Case& c : cases) {
        // The case's index in the vector, taken from its address, gives each case a file name of
        // its own, from webm_bad_0 to webm_bad_5.
        const std::string path = TmpPath(std::string("webm_bad_") + std::to_string(&c - cases.data()) + ".webm");
        WriteBytes(path, c.bytes);
        WebMTrackReader fromFile, fromMemory;
        EXPECT_FALSE(fromFile.Open(path.c_str())) << c.name;
        EXPECT_FALSE(fromFile.IsOpened()) << c.name;
        // The empty case passes a null pointer with length 0, so OpenMemory is also tested without
        // a buffer.
        EXPECT_FALSE(fromMemory.OpenMemory(c.bytes.empty() ? nullptr : c.bytes.data(), int64_t(c.bytes.size())))
            << c.name;
        fromFile.DecodeNext();  // harmless on a closed reader
        EXPECT_EQ(fromFile.GetFrame(), nullptr);
    }
    WebMTrackReader missing;
    EXPECT_FALSE(missing.Open("videos/no such file.webm"));
    // A null path is refused like a missing file, and the reader can then be closed twice although
    // it was never open.
    EXPECT_FALSE(missing.Open(nullptr));
    missing.Close();
    missing.Close();
}

TEST_F(WebmTrackReaderTest, FromMemoryReadsTheSameBlocksAsFromTheFile) {
    const std::vector<uint8_t> bytes = ReadBytes(kOpaque);
    WebMTrackReader file, memory;
    ASSERT_TRUE(file.Open(kOpaque));
    ASSERT_TRUE(memory.OpenMemory(bytes.data(), int64_t(bytes.size())));
    // 30 blocks run past the second key frame, block 25 at 1000 ms, so the comparison covers a
    // change of group and the frames that depend on the new key frame.
    for (int i = 0; i < 30; ++i) {
        file.DecodeNext();
        memory.DecodeNext();
    }
    std::vector<uint8_t> a(320 * 240 * 4), b(320 * 240 * 4);
    ConvertVpxImage(a.data(), file.GetFrame());
    ConvertVpxImage(b.data(), memory.GetFrame());
    EXPECT_EQ(a, b);
}

// The steps build on one another: each seek starts from the block the step before left current.
// For 1500 the key frame is block 25 and the target block 37, so 37 - 25 + 1 = 13 blocks are
// decoded. Going on to 1700 means block 42, and 42 - 37 = 5 suffice, since no key frame lies
// between. Going back to 1200, block 30, has to restart at block 25 and takes 6.
TEST_F(WebmTrackReaderTest, SeeksDecodeFromTheRightKeyFrameAndOnlyWhatIsNeeded) {
    WebMTrackReader reader;
    ASSERT_TRUE(reader.Open(kOpaque));
    // Decodes block 0 first, so that the first two steps have a current block and can expect no
    // decoding at all.
    reader.DecodeNext();
    struct Step {
        int64_t target;
        int decoded;      // blocks handed to the decoder
        int64_t current;  // the block then current
        const char* why;
    };
    const Step steps[] = {
        {kDuration, 0, 0, "seeking to exactly the duration does nothing"},
        {20, 0, 0, "a time inside the current block needs nothing"},
        {1500, 13, 1480, "forward past a key frame decodes from that key frame"},
        {1700, 5, 1680, "forward without a key frame in between decodes only the blocks after the current one"},
        {1200, 6, 1200, "backwards in the same group decodes from its key frame"},
        {2999, 25, 2960, "the last millisecond decodes from the last key frame"},
        {0, 1, 0, "back to the start decodes the first key frame"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(DecodedDuring(reader, [&] { reader.SeekTo(s.target); }), s.decoded) << s.why;
        EXPECT_EQ(reader.GetCursor()->CurrentTime(), s.current) << s.why;
    }
}

TEST_F(WebmTrackReaderTest, SeekShowsTheSamePictureAsPlayingThrough) {
    WebMTrackReader sequential, seeking;
    ASSERT_TRUE(sequential.Open(kOpaque));
    ASSERT_TRUE(seeking.Open(kOpaque));
    seeking.DecodeNext();
    std::vector<uint8_t> a(320 * 240 * 4), b(320 * 240 * 4);
    for (int frame = 0; frame < 75; ++frame) {
        sequential.DecodeNext();
        // Picks frames 7, 18, 29, 40, 51, 62 and 73, which lie at different distances from their
        // key frames. The sequential reader still has to decode the frames in between, so the skip
        // comes after its DecodeNext.
        if (frame % 11 != 7) continue;
        // 5 ms into the frame, so the seek has to find the block that covers the time and not one
        // that starts exactly there.
        seeking.SeekTo(frame * kFrameMs + 5);
        ConvertVpxImage(a.data(), sequential.GetFrame());
        ConvertVpxImage(b.data(), seeking.GetFrame());
        ASSERT_EQ(a, b) << "frame " << frame;
    }
}

// Decode-ahead runs the decoder past the current block while the cursor keeps describing the block
// on show. DecodeAhead returns how many blocks it took, and SkipBlocks has to move the cursor by
// exactly that number, or the cursor and the decoder would stand at different blocks.
TEST_F(WebmTrackReaderTest, LookAheadLeavesTheCursorAndTheSkipCatchesUp) {
    WebMTrackReader reader;
    ASSERT_TRUE(reader.Open(kOpaque));
    reader.DecodeNext();
    // Starting at -1 makes an output that is left unwritten show up as a wrong value.
    int64_t t = -1, d = -1;
    reader.PeekNext(t, d);
    EXPECT_EQ(t, 40);
    EXPECT_EQ(d, 40);
    reader.PeekNextNonZero(t, d);
    EXPECT_EQ(t, 40);
    const int count = reader.DecodeAhead();
    EXPECT_EQ(count, 1);
    reader.GetCurrentTimes(t, d);
    EXPECT_EQ(t, 0) << "decode-ahead must not move the cursor";
    EXPECT_EQ(d, 40);
    reader.SkipBlocks(count);
    reader.GetCurrentTimes(t, d);
    EXPECT_EQ(t, 40);
    // The last block lasts until the duration.
    reader.SeekTo(2970);
    reader.GetCurrentTimes(t, d);
    EXPECT_EQ(t, 2960);
    EXPECT_EQ(d, 40);
    reader.PeekNext(t, d);
    // With no block left, the look-ahead reports time 0 and duration 0, so a duration of 0 alone
    // does not tell the end from a block that shares its time.
    EXPECT_EQ(t, 0);
    EXPECT_EQ(d, 0);
}

// The demo file with two blocks sharing one time: block k takes the time
// code of block k - 1 (both in the same cluster, unlaced).
std::vector<uint8_t> WithSharedTime(int k) {
    // The blocks are located by opening an untouched copy first. framePosition is an offset into
    // the same bytes, so it can be used to patch them. With k = 6, block 6 moves from 240 to 200
    // ms, the time of block 5. k must be at least 1 and below the block count.
    std::vector<uint8_t> bytes = ReadBytes(kOpaque);
    WebMTrackReader reader;
    EXPECT_TRUE(reader.OpenMemory(bytes.data(), int64_t(bytes.size())));
    std::vector<uint64_t> positions;
    while (const WebMBlock* b = reader.GetCursor()->Next()) positions.push_back(b->framePosition);
    // Header before the frame: track number, 16-bit relative time, flags.
    bytes[positions[size_t(k)] - 3] = bytes[positions[size_t(k - 1)] - 3];
    // The two time bytes stand 3 and 2 bytes before the frame, with the flags byte between them
    // and the data. They count from the start of the cluster, so copying them gives equal times
    // only if both blocks are in one cluster.
    bytes[positions[size_t(k)] - 2] = bytes[positions[size_t(k - 1)] - 2];
    return bytes;
}

// The demo file without its duration: the Duration element becomes a date.
std::vector<uint8_t> WithoutDuration() {
    std::vector<uint8_t> bytes = ReadBytes(kOpaque);
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == 0x44 && bytes[i + 1] == 0x89 && bytes[i + 2] == 0x88) {
            // Only the ID changes, from 0x4489 to 0x4461. The pattern also matches the size byte
            // 0x88, eight bytes, which is a valid length for a date as well, so the offsets and
            // sizes of the elements around it stay right.
            bytes[i + 1] = 0x61;
            break;
        }
    return bytes;
}

// Moving block 6 onto block 5's time leaves block 5 lasting 0 ms and block 6 lasting from 200 to
// 280. Showing block 5 alone would be wrong, so PeekNextNonZero looks past it and DecodeAhead
// takes both blocks in one go.
TEST_F(WebmTrackReaderTest, BlockSharingItsTimeHasNoDurationAndIsLookedPast) {
    const std::vector<uint8_t> bytes = WithSharedTime(6);
    WebMTrackReader reader;
    ASSERT_TRUE(reader.OpenMemory(bytes.data(), int64_t(bytes.size())));
    for (int i = 0; i < 5; ++i) reader.DecodeNext();  // block 4 (160 ms) shown
    int64_t t = -1, d = -1;
    reader.PeekNext(t, d);
    EXPECT_EQ(t, 200);
    EXPECT_EQ(d, 0) << "block 5 shares its time with block 6, so it lasts 0";
    reader.PeekNextNonZero(t, d);
    EXPECT_EQ(t, 200);
    EXPECT_EQ(d, 80) << "block 6 is reported, lasting until block 7";
    EXPECT_EQ(reader.DecodeAhead(), 2) << "decode-ahead goes on past a block without duration";
    reader.GetCurrentTimes(t, d);
    EXPECT_EQ(t, 160);
    EXPECT_EQ(d, 40);
}

TEST_F(WebmTrackReaderTest, FileWithoutDurationEndsAtItsLastBlock) {
    const std::vector<uint8_t> bytes = WithoutDuration();
    WebMTrackReader reader;
    ASSERT_TRUE(reader.OpenMemory(bytes.data(), int64_t(bytes.size())));
    // Without the element the length is the start of the last block, 2960. How long that block
    // itself lasts is not known, so its 40 ms are missing compared with the unpatched file.
    EXPECT_EQ(reader.GetDuration(), 2960);
}

// --- The videos, synchronous and with decode-ahead on the pool ---

class WebmVideoTest : public VideoTest, public ::testing::WithParamInterface<bool> {
protected:
    // The pool has to run before the test body, because a video decides in its constructor whether
    // it decodes ahead: the tests ask IsAsynchronous before Load.
    void SetUp() override {
        VideoTest::SetUp();
        if (GetParam()) {
            CThreadPool::Create();
            ASSERT_TRUE(CThreadPool::Instance()->Start());
        }
    }
    void TearDown() override {
        // A test's local videos are already destroyed when TearDown runs, so no video outlives the
        // pool it used. The pool goes before the base fixture is taken down.
        if (GetParam()) CThreadPool::Destroy();
        VideoTest::TearDown();
    }
    // The picture shown at t, decoded by a track reader of its own.
    static std::vector<uint32_t> Reference(int64_t t) {
        // A new reader for each call keeps the expected picture free of state left by earlier
        // seeks.
        WebMTrackReader reader;
        EXPECT_TRUE(reader.Open(kOpaque));
        reader.DecodeNext();
        reader.SeekTo(t);
        // The same all-ones fill that a video's buffer holds before its first picture, so bytes
        // that a conversion leaves alone compare equal too.
        std::vector<uint32_t> pixels(320 * 240, 0xFFFFFFFFu);
        ConvertVpxImage(reinterpret_cast<uint8_t*>(pixels.data()), reader.GetFrame());
        return pixels;
    }
};

// The steps mix the cases a clock can bring. 16 and then 17 ms give positions 16 and 33, both
// still in frame 0. A step of 100 from 177 to 277 skips a frame, from 160 to 240. A step of 250
// from 293 to 543 goes from 280 to 520. The frame time is the position rounded down to a multiple
// of 40.
TEST_P(WebmVideoTest, PlaysFrameByFrameWithTheStepTimesOfTheClock) {
    CWebMOpaqueVideo video;
    EXPECT_EQ(video.IsAsynchronous(), GetParam());
    ASSERT_TRUE(video.Load(kOpaque));
    EXPECT_EQ(video.GetDuration(), kDuration);
    EXPECT_EQ(video.GetWidth(), 320);
    EXPECT_EQ(video.GetHeight(), 240);
    ASSERT_NE(video.GetSurface(), nullptr);
    const std::vector<uint32_t> first = Texels(video.GetSurface());
    EXPECT_EQ(first, Reference(0));
    uint32_t position = 0;
    const int steps[] = {16, 17, 16, 17, 16, 40, 55, 100, 16, 250};
    for (int ms : steps) {
        Step(video, ms);
        position += uint32_t(ms);
        EXPECT_EQ(video.GetPosition(), position);
        EXPECT_EQ(video.GetCurrentFrameTime(), int64_t(position) / kFrameMs * kFrameMs) << "at " << position;
        EXPECT_EQ(Texels(video.GetSurface()), Reference(position)) << "at " << position;
    }
    // Samples the top byte, the alpha, of one pixel in 97; the stride does not divide the width of
    // 320, so the samples fall in changing columns.
    for (size_t i = 0; i < first.size(); i += 97) ASSERT_EQ(first[i] >> 24, 0xFFu) << "opaque video not opaque";
}

// The end is reached when the position gets to the duration, not when the last frame appears: 2960
// shows the last frame but is not ended, 3000 is. Afterwards the position goes on to 3500 while
// the picture stands still, and a seek into the valid range clears the ended state.
TEST_P(WebmVideoTest, NonLoopingVideoStopsOnItsLastFrameUntilASeekBack) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.Seek(2900);
    Step(video, 60);
    EXPECT_FALSE(video.IsEnded());
    Step(video, 40);
    EXPECT_TRUE(video.IsEnded());
    const std::vector<uint32_t> last = Texels(video.GetSurface());
    EXPECT_EQ(last, Reference(2999));
    Step(video, 500);
    EXPECT_EQ(video.GetPosition(), 3500u) << "the position goes on after the end";
    EXPECT_EQ(Texels(video.GetSurface()), last);
    video.Seek(kDuration);  // out of range: ignored
    EXPECT_TRUE(video.IsEnded());
    video.Seek(500);
    EXPECT_FALSE(video.IsEnded());
    EXPECT_EQ(video.GetPosition(), 500u);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(500));
    Step(video, 40);
    EXPECT_EQ(video.GetCurrentFrameTime(), 520);
}

// The wrap keeps the overshoot instead of starting at 0. From 120, a step of 7000 gives 7120, and
// modulo 3000 that is 1120, so several whole lengths in one step are taken off together.
TEST_P(WebmVideoTest, LoopingVideoWrapsToThePositionModuloTheDuration) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.SetLooping(true);
    video.Seek(2950);
    Step(video, 130);  // 3080 -> 80
    EXPECT_FALSE(video.IsEnded());
    EXPECT_EQ(video.GetPosition(), 80u);
    EXPECT_EQ(video.GetCurrentFrameTime(), 80);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(80));
    Step(video, 40);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(120)) << "playback goes on after the wrap";
    // Two whole lengths in one step.
    Step(video, 2 * int(kDuration) + 1000);
    EXPECT_EQ(video.GetPosition(), 1120u);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(1120));
}

// The pause state is a count, so nested callers can pause independently and the clock runs again
// at 0. Resume stops at 0; if it went to -1, the Pause that follows would only bring it back to 0
// and the video would keep playing.
TEST_P(WebmVideoTest, PausesNestAndResumeNeverGoesBelowZero) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.Resume();
    EXPECT_EQ(video.GetPauseCount(), 0);
    video.Pause();
    video.Pause();
    video.Resume();
    Step(video, 100);
    EXPECT_EQ(video.GetPosition(), 0u) << "pause twice, resume once: still paused";
    video.Resume();
    Step(video, 100);
    EXPECT_EQ(video.GetPosition(), 100u);
    video.Resume();
    video.Pause();
    Step(video, 100);
    EXPECT_EQ(video.GetPosition(), 100u) << "an extra resume must not cancel the next pause";
}

TEST_P(WebmVideoTest, SeekToTheCurrentPositionShowsItsFrameAgain) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    Step(video, 1210);
    const std::vector<uint32_t> before = Texels(video.GetSurface());
    // Position 1210 lies inside the block at 1200, so the target is the block already current. The
    // picture must come out unchanged, whether or not it is decoded again.
    video.Seek(video.GetPosition());
    EXPECT_EQ(video.GetCurrentFrameTime(), 1200);
    EXPECT_EQ(Texels(video.GetSurface()), before);
}

TEST_P(WebmVideoTest, ReloadStartsAgainFromTheFirstFrame) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    const std::vector<uint32_t> first = Texels(video.GetSurface());
    Step(video, 2000);
    // Load works on an object that is already playing: position, frame time and picture all return
    // to the start, and the next step continues from frame 0.
    ASSERT_TRUE(video.Load(kOpaque));
    EXPECT_EQ(video.GetPosition(), 0u);
    EXPECT_EQ(video.GetCurrentFrameTime(), 0);
    EXPECT_EQ(Texels(video.GetSurface()), first);
    Step(video, 40);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(40));
}

TEST_P(WebmVideoTest, ReloadForgetsTheFrameTimesOfThePlayBefore) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    Step(video, 1000);
    ASSERT_EQ(video.GetCurrentFrameTime(), 1000);
    ASSERT_TRUE(video.Load(kOpaque));
    // One step onto what was the next frame before the reload: the fresh
    // track seeks there instead of stepping one frame.
    Step(video, 1040);
    EXPECT_EQ(video.GetCurrentFrameTime(), 1040);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(1040));
}

// The alpha file is black on the left and white on the right, so the expected alpha follows from
// the column alone. Six steps of 700 come to 4200, so the fifth step passes the end and the checks
// after it also cover a wrapped position.
TEST_P(WebmVideoTest, TranslucentVideoTakesItsAlphaFromTheAlphaFile) {
    CWebMTranslucentVideo video;
    EXPECT_EQ(video.IsAsynchronous(), GetParam());
    ASSERT_TRUE(video.Load(kColour, kAlpha));
    EXPECT_EQ(video.GetDuration(), kDuration);
    video.SetLooping(true);
    for (int step = 0; step < 6; ++step) {
        const std::vector<uint32_t> texels = Texels(video.GetSurface());
        ASSERT_EQ(texels.size(), 320u * 240u);
        for (int y = 20; y < 240; y += 50) {
            // The limits 6 and 249 leave a little room for lossy coding; exact 0 and 255 cannot be
            // expected.
            const uint32_t left = texels[size_t(y) * 320 + 40] >> 24, right = texels[size_t(y) * 320 + 280] >> 24;
            EXPECT_LE(left, 6u) << "left half of the alpha file is black, step " << step;
            EXPECT_GE(right, 249u) << "right half of the alpha file is white, step " << step;
            // Column 160 is where the halves meet, so its alpha only has to be clearly neither
            // black nor white.
            const uint32_t middle = texels[size_t(y) * 320 + 160] >> 24;
            EXPECT_GT(middle, 60u);
            EXPECT_LT(middle, 200u);
        }
        Step(video, 700);
    }
    EXPECT_FALSE(video.IsEnded());
    EXPECT_EQ(video.GetPosition(), 6u * 700u - kDuration);
}

// Plays the same steps twice and compares a hash of the picture after each one. In the pool
// variant, run 0 is made synchronous and run 1 decodes ahead; in the main-thread variant both runs
// are synchronous, and the test shows that playback is repeatable.
TEST_P(WebmVideoTest, TranslucentPlaybackMatchesBetweenSynchronousAndAheadDecoding) {
    // The same steps with and without the pool give the same pictures, also
    // when the alpha file has fewer frames than the colour file.
    for (const char* alphaPath : {kAlpha, "videos/alpha10.webm"}) {
    std::vector<uint64_t> hashes[2];
    const int steps[] = {16, 40, 33, 300, 17, 1000, 40, 40, 60, 20, 100, 140, 1600, 40, 20, 20, 20, 20, 20};
    for (int run = 0; run < 2; ++run) {
        CThreadPool* pool = CThreadPool::Instance();
        const bool stop = run == 0 && pool && pool->IsStarted();
        // Stopping the pool just while the video is constructed makes that video synchronous for
        // its whole life. The pool is started again at once, so that run 1 and TearDown find it as
        // SetUp left it.
        if (stop) pool->StopAll();
        CWebMTranslucentVideo video;
        if (stop) pool->Start();
        ASSERT_TRUE(video.Load(kColour, alphaPath));
        video.SetLooping(true);
        // Comparing the pointers is enough, since the loop takes kAlpha itself from the list. The
        // other file has a frame every 100 ms.
        const int64_t alphaFrame = alphaPath == kAlpha ? kFrameMs : 100;
        for (int ms : steps) {
            Step(video, ms);
            const std::vector<uint32_t> t = Texels(video.GetSurface());
            hashes[run].push_back(Hash(reinterpret_cast<const uint8_t*>(t.data()), t.size() * 4));
            // The synchronous run is also held to absolute frame times, so two runs that are wrong
            // in the same way would not pass. At 389 the colour track must stand at 360, and the
            // slower alpha track at 300.
            if (run == 0) {
                const int64_t p = video.GetPosition();
                EXPECT_EQ(video.GetColourTrack().GetCursor()->CurrentTime(), p / kFrameMs * kFrameMs) << p;
                EXPECT_EQ(video.GetAlphaTrack().GetCursor()->CurrentTime(), p / alphaFrame * alphaFrame) << p;
            }
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]) << alphaPath;
    }
}

// The two sizes are handled separately: the width of -1 becomes the texture's 320, while the given
// height of 200 is kept and not scaled along with it.
TEST_P(WebmVideoTest, DrawUsesTheTextureSizeForANegativeWidthOrHeight) {
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    ASSERT_TRUE(m_Renderer->BeginFrame());
    // Clears what was logged earlier, so the extent below is measured from this one draw.
    m_Device->ClearLog();
    video.Draw(*m_Renderer, 10, 20, -1, 200);
    const std::vector<ScreenVertex> v = DrawnVertices();
    ASSERT_FALSE(v.empty());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : v) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 320.0f);
    EXPECT_FLOAT_EQ(maxY - minY, 200.0f);
    m_Renderer->EndFrame();
}

TEST_P(WebmVideoTest, LoopingVideoWithoutDurationWrapsAtItsLastBlock) {
    const std::vector<uint8_t> bytes = WithoutDuration();
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    // One file per variant: the variants may run at the same time.
    const std::string path = std::string("tmp_videos/noduration_") + (GetParam() ? "pool" : "main") + ".webm";
    WriteBytes(path, bytes);
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(path.c_str()));
    EXPECT_EQ(video.GetDuration(), 2960u);
    video.SetLooping(true);
    Step(video, 3000);
    // The length is 2960 here, so 3000 wraps to 40; with the 3000 of the unpatched file it would
    // wrap to 0.
    EXPECT_EQ(video.GetPosition(), 40u);
    EXPECT_EQ(Texels(video.GetSurface()), Reference(40));
}

// Wrapping takes the position modulo the duration, which is undefined for 0. Such a video has to
// end even though looping is on, and since valid seek targets lie below the duration, not even
// Seek(0) can bring it back.
TEST_P(WebmVideoTest, LoopingVideoOfZeroDurationEndsInsteadOfDividingByZero) {
    // One frame at 0 ms and no duration element: the track lasts 0 ms.
    std::vector<uint8_t> bytes = ReadBytes("videos/oneframe.webm");
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == 0x44 && bytes[i + 1] == 0x89 && bytes[i + 2] == 0x88) {
            bytes[i + 1] = 0x61;
            break;
        }
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    const std::string path = std::string("tmp_videos/zero_") + (GetParam() ? "pool" : "main") + ".webm";
    WriteBytes(path, bytes);
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(path.c_str()));
    EXPECT_EQ(video.GetDuration(), 0u);
    video.SetLooping(true);
    Step(video, 40);
    Step(video, 40);
    EXPECT_TRUE(video.IsEnded());
    video.Seek(0);  // out of range for an empty length
    EXPECT_TRUE(video.IsEnded());
}

// Blocks 5 and 6 both start at 200 and block 7 at 280, so the frame time stays at 200 where 240
// would normally follow. Steps of 20 ms approach the pair slowly, and the last step from 240 to
// 1240 checks that the block count has not slipped after it.
TEST_P(WebmVideoTest, PlaysThroughBlocksSharingTheirTime) {
    const std::vector<uint8_t> bytes = WithSharedTime(6);
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    const std::string path = std::string("tmp_videos/shared_") + (GetParam() ? "pool" : "main") + ".webm";
    WriteBytes(path, bytes);
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(path.c_str()));
    for (int i = 0; i < 12; ++i) {
        Step(video, 20);
        const int64_t p = 20 * (i + 1);
        EXPECT_EQ(video.GetCurrentFrameTime(), p >= 200 && p < 280 ? 200 : p / 40 * 40) << "at " << p;
    }
    Step(video, 1000);
    EXPECT_EQ(video.GetCurrentFrameTime(), 1240);
}

// A task that has left the queue but has not run yet is easily mistaken for a finished one. The 3
// ms pause widens that gap, so a wait that watched only the queue would show an old or
// half-written picture here. Without a pool the test is plain playback.
TEST_P(WebmVideoTest, EveryFrameChangeWaitsForATaskThatAWorkerHasTakenButNotRun) {
    // Workers pause between taking a task and running it: the wait must
    // still hold the main thread until the run has returned.
    if (CThreadPool* pool = CThreadPool::Instance())
        pool->SetTaskTakenHook([](int, void*) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }, nullptr);
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.SetLooping(true);
    uint32_t position = 0;
    for (int i = 0; i < 30; ++i) {
        // Every third step is 80 ms and skips a frame, so the one block decoded ahead is not
        // enough there and more has to be decoded after the wait.
        const int ms = i % 3 == 2 ? 80 : 40;
        Step(video, ms);
        position = (position + uint32_t(ms)) % uint32_t(kDuration);
        ASSERT_EQ(Texels(video.GetSurface()), Reference(position)) << "at " << position;
    }
    // The hook belongs to the pool and not to the video, so it is removed before the video is
    // destroyed and the pool is shut down.
    if (CThreadPool* pool = CThreadPool::Instance()) pool->SetTaskTakenHook(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Decoding, WebmVideoTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AheadOnPool" : "MainThread"; });

// --- Factories, failures and the packed data file ---

class VideoFactoryTest : public VideoTest {};

TEST_F(VideoFactoryTest, VideosPlayFromThePackedDataFile) {
    kw::core::CPackWriter writer;
    for (const char* name : {"opaque.webm", "colour.webm", "alpha.webm", "opaque.ogv"}) {
        const std::vector<uint8_t> bytes = ReadBytes(std::string("videos/") + name);
        // The names start with packed/ and not videos/, so a successful open below cannot come
        // from the loose files.
        ASSERT_TRUE(writer.Add(std::string("packed/") + name, std::string(bytes.begin(), bytes.end())));
    }
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    ASSERT_TRUE(writer.Write("tmp_videos/videos.pack"));
    kw::core::CGamePack& layer = kw::core::CGamePack::Instance();
    ASSERT_TRUE(layer.OpenPack("tmp_videos/videos.pack"));
    {
        // The inner block destroys the videos before ClosePack, because a WebM keeps reading
        // through its window into the pack while it is open.
        bool ok = false;
        std::unique_ptr<CVideo> webm(CreateOpaqueVideo("packed/opaque.webm", &ok));
        EXPECT_TRUE(ok) << "a WebM is read through a window of the pack";
        std::unique_ptr<CVideo> translucent(CreateTranslucentVideo("packed/colour.webm", "packed/alpha.webm", &ok));
        EXPECT_TRUE(ok);
        std::unique_ptr<CVideo> theora(CreateOpaqueVideo("packed/opaque.ogv", &ok));
        EXPECT_TRUE(ok) << "a Theora file is read whole from the pack";
        webm->Seek(1000);
        static_cast<CTheoraOpaqueVideo*>(theora.get())->Seek(1000);
        EXPECT_EQ(webm->GetPosition(), 1000u);
        EXPECT_EQ(theora->GetPosition(), 1000u);
        CWebMOpaqueVideo loose;
        ASSERT_TRUE(loose.Load(kOpaque));
        loose.Seek(1000);
        EXPECT_EQ(Texels(webm->GetSurface()), Texels(loose.GetSurface()));
    }
    layer.ClosePack("tmp_videos/videos.pack");
}

// The factory returns an object even when loading fails; failure is reported through the flag and
// one box. The caller can go on using the closed video: time passes, Update and Seek are accepted,
// and the position stays 0.
TEST_F(VideoFactoryTest, FailedOpenShowsTheErrorBoxAndLeavesAClosedVideo) {
    Boxes boxes;
    // Starts as true, so a factory that left the flag unwritten would fail the check below.
    bool ok = true;
    std::unique_ptr<CVideo> video(CreateOpaqueVideo("videos/missing.webm", &ok));
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(ok);
    ASSERT_EQ(Boxes::Texts().size(), 1u);
    EXPECT_EQ(Boxes::Texts()[0], "Error|Can't load opaque WebM video: videos/missing.webm");
    Frame(100);
    video->Update();
    video->Seek(10);
    EXPECT_EQ(video->GetPosition(), 0u);
    EXPECT_EQ(video->GetFrameBuffer(), nullptr);

    // ".ogv" anywhere in the path picks Theora, even in a folder name.
    std::unique_ptr<CVideo> theora(CreateOpaqueVideo("videos.ogv/opaque.webm", &ok));
    EXPECT_FALSE(ok);
    // The missing file ends in .webm, yet the Theora message appears, which shows that the choice
    // was made by searching the whole path.
    EXPECT_EQ(Boxes::Texts().back(), "Error|Can't load opaque Theora video: videos.ogv/opaque.webm");

    std::unique_ptr<CVideo> good(CreateOpaqueVideo(kOpaque, &ok));
    EXPECT_TRUE(ok);
    EXPECT_NE(dynamic_cast<CWebMOpaqueVideo*>(good.get()), nullptr);
    std::unique_ptr<CVideo> translucent(CreateTranslucentVideo(kColour, kAlpha));
    EXPECT_NE(dynamic_cast<CWebMTranslucentVideo*>(translucent.get()), nullptr);
    // Two boxes for the two failed opens: the successful ones must not add any.
    EXPECT_EQ(Boxes::Texts().size(), 2u);
}

// Both files open on their own, so the failure comes from comparing their sizes. The detail goes
// to standard output and the box gets the general message; the expected texts must match letter
// for letter, so they change together with the messages in the video code.
TEST_F(VideoFactoryTest, TranslucentFilesOfDifferentSizesFailWithTheSizeMessage) {
    Boxes boxes;
    testing::internal::CaptureStdout();
    bool ok = true;
    std::unique_ptr<CVideo> video(CreateTranslucentVideo(kColour, "videos/bench1024.webm", &ok));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("Video \"videos/colour.webm\" and alpha video \"videos/bench1024.webm\" has diffrent width or "
                       "height\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(Boxes::Texts().size(), 1u);
    EXPECT_EQ(Boxes::Texts()[0],
              "Error|Can't load translucent WebM video: 'videos/colour.webm' and 'videos/bench1024.webm'");
    ASSERT_TRUE(m_Renderer->BeginFrame());
    m_Device->ClearLog();
    video->Draw(*m_Renderer, 0, 0);
    EXPECT_EQ(FlushedVertices(), 0u) << "a failed video draws nothing";
    m_Renderer->EndFrame();
}

// --- Refused memory, oversized pictures and frames, no decode task ---

namespace {

// Videos whose frame buffer cannot be had while refuse is set.
template <class Video>
class RefusingBuffer : public Video {
public:
    // Refusing is the default, so a newly made video fails its first Load. Tests switch it off and
    // on again to reach the reload cases.
    bool refuse = true;
    size_t asked = 0;

protected:
    std::unique_ptr<uint8_t[]> AllocateBuffer(size_t bytes) override {
        // Recorded before the refusal, so the requested size can be checked even though no memory
        // was given.
        asked = bytes;
        return refuse ? nullptr : Video::AllocateBuffer(bytes);
    }
};

template <class Video>
void ExpectRefusedAndClosed(RefusingBuffer<Video>& video, bool loaded, const std::string& out) {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "can't allocate buffer\n");
    // Four bytes a pixel: 320 x 240 x 4 = 307200.
    EXPECT_EQ(video.asked, 320u * 240u * 4u);
    EXPECT_FALSE(video.IsOpened());
    EXPECT_EQ(video.GetFrameBuffer(), nullptr);
    EXPECT_EQ(video.GetSurface(), nullptr);
}

// WebM files written here: an EBML element is its ID, an 8-byte size and
// its body.
std::string Element(std::initializer_list<uint8_t> id, const std::string& body) {
    std::string out(id.begin(), id.end());
    // The leading 0x01 says that the size takes eight bytes in all, so seven bytes of value
    // follow, highest first. The four-byte body "webm" gets 01 00 00 00 00 00 00 04. A fixed width
    // lets nested elements be built from the inside out without working out how long each size
    // field is.
    out += char(0x01);
    for (int i = 6; i >= 0; --i) out += char((uint64_t(body.size()) >> (8 * i)) & 0xFF);
    return out + body;
}

std::string Unsigned(std::initializer_list<uint8_t> id, uint64_t value) {
    std::string body;
    // Written as eight bytes, highest first, however small the value is; EBML accepts leading
    // zeros in an unsigned number.
    for (int i = 7; i >= 0; --i) body += char((value >> (8 * i)) & 0xFF);
    return Element(id, body);
}

std::string Float(std::initializer_list<uint8_t> id, double value) {
    uint64_t bits;
    // Copies the bit pattern of the double, since EBML stores a float as its IEEE bits, highest
    // byte first. A cast to an integer would convert the value instead.
    std::memcpy(&bits, &value, 8);
    std::string body;
    for (int i = 7; i >= 0; --i) body += char((bits >> (8 * i)) & 0xFF);
    return Element(id, body);
}

struct DemoFrame {
    int64_t time;
    bool key;
    std::string bytes;
};

// The first count frames of the demo video.
std::vector<DemoFrame> DemoFrames(size_t count) {
    const std::vector<uint8_t> file = ReadBytes(kOpaque);
    WebMTrackReader reader;
    EXPECT_TRUE(reader.OpenMemory(file.data(), int64_t(file.size())));
    std::vector<DemoFrame> frames;
    while (frames.size() < count) {
        const WebMBlock* b = reader.GetCursor()->Next();
        // A file with fewer blocks gives a shorter list, so the caller has to check the size if it
        // needs the exact number.
        if (!b) break;
        // The frame's bytes are copied out of the file at the position the reader reported,
        // without the block header, which MakeWebm writes anew.
        frames.push_back({b->time, b->key,
                          std::string(file.begin() + long(b->framePosition),
                                      file.begin() + long(b->framePosition + b->frameSize))});
    }
    return frames;
}

// One VP8 track of the given header size in one cluster.
std::vector<uint8_t> MakeWebm(uint64_t width, uint64_t height, const std::vector<DemoFrame>& frames) {
    // Elements are put together from the inside out, since each size must cover its finished body.
    // Width and height go only into the track header and are not compared with the frames, which
    // lets tests write headers that disagree with the pictures. The time scale is 1000000 ns, so
    // times are plain milliseconds, and the duration gives the last frame 40 ms.
    const std::string header = Element({0x1A, 0x45, 0xDF, 0xA3},
                                       Unsigned({0x42, 0x86}, 1) + Unsigned({0x42, 0xF7}, 1) +
                                           Unsigned({0x42, 0xF2}, 4) + Unsigned({0x42, 0xF3}, 8) +
                                           Element({0x42, 0x82}, "webm") + Unsigned({0x42, 0x87}, 2) +
                                           Unsigned({0x42, 0x85}, 2));
    const int64_t last = frames.empty() ? 0 : frames.back().time;
    const std::string info =
        Element({0x15, 0x49, 0xA9, 0x66}, Unsigned({0x2A, 0xD7, 0xB1}, 1000000) + Float({0x44, 0x89}, double(last + 40)));
    const std::string video = Element({0xE0}, Unsigned({0xB0}, width) + Unsigned({0xBA}, height));
    const std::string tracks =
        Element({0x16, 0x54, 0xAE, 0x6B},
                Element({0xAE}, Unsigned({0xD7}, 1) + Unsigned({0x73, 0xC5}, 1) + Unsigned({0x83}, 1) +
                                    Element({0x86}, "V_VP8") + video));
    // The cluster starts at time 0, so a block's relative time equals its absolute time. It is a
    // signed 16-bit number, so frame times must not go above 32767.
    std::string cluster = Unsigned({0xE7}, 0);
    for (const DemoFrame& f : frames) {
        std::string block;
        block += char(0x81);  // track 1
        block += char((f.time >> 8) & 0xFF);
        // The low byte of the time: a frame at 160 ms is written as 00 A0.
        block += char(f.time & 0xFF);
        // The top flag bit marks a key frame; the other bits stay 0, which also means that the
        // block is not laced.
        block += char(f.key ? 0x80 : 0x00);
        cluster += Element({0xA3}, block + f.bytes);
    }
    const std::string file =
        header + Element({0x18, 0x53, 0x80, 0x67}, info + tracks + Element({0x1F, 0x43, 0xB6, 0x75}, cluster));
    return std::vector<uint8_t>(file.begin(), file.end());
}

bool Opens(const std::vector<uint8_t>& bytes) {
    WebMTrackReader reader;
    return reader.OpenMemory(bytes.data(), int64_t(bytes.size()));
}

}  // namespace

// A load that gets no frame buffer must undo what it had opened: the tracks are closed again and
// neither a buffer nor a surface is left. The same holds for a reload, where the earlier, working
// state must not survive the failure either.
TEST_F(VideoFactoryTest, BufferThatCannotBeAllocatedFailsTheLoadAndClosesTheTracks) {
    RefusingBuffer<CWebMOpaqueVideo> opaque;
    testing::internal::CaptureStdout();
    bool loaded = opaque.Load(kOpaque);
    ExpectRefusedAndClosed(opaque, loaded, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(opaque.GetTrack().IsOpened());

    RefusingBuffer<CWebMTranslucentVideo> translucent;
    testing::internal::CaptureStdout();
    loaded = translucent.Load(kColour, kAlpha);
    ExpectRefusedAndClosed(translucent, loaded, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(translucent.GetColourTrack().IsOpened());
    EXPECT_FALSE(translucent.GetAlphaTrack().IsOpened());

    // With the memory there they open; a reload refused again closes them.
    opaque.refuse = translucent.refuse = false;
    ASSERT_TRUE(opaque.Load(kOpaque));
    ASSERT_TRUE(translucent.Load(kColour, kAlpha));
    opaque.Seek(1000);
    CWebMOpaqueVideo plain;
    ASSERT_TRUE(plain.Load(kOpaque));
    plain.Seek(1000);
    EXPECT_EQ(Texels(opaque.GetSurface()), Texels(plain.GetSurface()));
    opaque.refuse = translucent.refuse = true;
    testing::internal::CaptureStdout();
    loaded = opaque.Load(kOpaque);
    ExpectRefusedAndClosed(opaque, loaded, testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    loaded = translucent.Load(kColour, kAlpha);
    ExpectRefusedAndClosed(translucent, loaded, testing::internal::GetCapturedStdout());
    // The position after the failed reload is taken as it is; the check is only that passing time
    // no longer changes it.
    const uint32_t position = opaque.GetPosition();
    Frame(100);
    opaque.Update();
    EXPECT_EQ(opaque.GetPosition(), position) << "a closed video does not play";
}

// The limits are tested on both sides of the edge, where a comparison off by one would show. They
// are applied on opening, from the header and the block sizes alone: a header width of 4096 is
// accepted although the frames are 320 wide, and so is a frame full of zeros.
TEST_F(VideoFactoryTest, OversizedPicturesAndFramesAreRefused) {
    const std::vector<DemoFrame> frames = DemoFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    ASSERT_TRUE(frames[0].key);
    EXPECT_TRUE(Opens(MakeWebm(320, 240, frames))) << "the file as written here opens";
    // Sides: at most 4096 each.
    EXPECT_TRUE(Opens(MakeWebm(4096, 240, frames)));
    EXPECT_FALSE(Opens(MakeWebm(4097, 240, frames)));
    EXPECT_FALSE(Opens(MakeWebm(320, 4097, frames)));
    // A width of 2^40 has zeros in its low 32 bits, so cutting it down to an int before the check
    // would turn it into 0 and hide its size.
    EXPECT_FALSE(Opens(MakeWebm(uint64_t(1) << 40, 240, frames)));
    // Frames: at most 16 MB each.
    std::vector<DemoFrame> big = frames;
    big.push_back({200, false, std::string(WebMTrackReader::kMaxFrameBytes, '\0')});
    EXPECT_TRUE(Opens(MakeWebm(320, 240, big)));
    // One byte more than kMaxFrameBytes, with the rest of the file unchanged, so the frame limit
    // alone decides.
    big.back().bytes.push_back('\0');
    EXPECT_FALSE(Opens(MakeWebm(320, 240, big)));
}

// A video sizes its buffer from the track header, here 160 x 120 x 4 = 76800 bytes, while the
// decoded picture needs 307200. Converting it would write far past the end, so GetFrame withholds
// a picture whose size differs. The video still loads and plays, but shows its fill.
TEST_F(VideoFactoryTest, PictureLargerThanTheTrackHeaderSaysIsNeverConverted) {
    // The header says 160 x 120; the frames are 320 x 240.
    const std::vector<uint8_t> bytes = MakeWebm(160, 120, DemoFrames(5));
    WebMTrackReader reader;
    ASSERT_TRUE(reader.OpenMemory(bytes.data(), int64_t(bytes.size())));
    reader.DecodeNext();
    EXPECT_EQ(reader.GetFrame(), nullptr) << "a picture of another size than the header's";
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    WriteBytes("tmp_videos/small_header.webm", bytes);
    CWebMOpaqueVideo video;
    ASSERT_TRUE(video.Load("tmp_videos/small_header.webm"));
    ASSERT_EQ(video.GetWidth(), 160);
    const std::vector<uint32_t> fill(160u * 120u, 0xFFFFFFFFu);
    EXPECT_EQ(Texels(video.GetSurface()), fill) << "the buffer keeps its fill";
    Frame(80);
    video.Update();
    EXPECT_EQ(Texels(video.GetSurface()), fill);
}

namespace {

// A translucent video whose decode task cannot be had.
class TasklessTranslucent : public CWebMTranslucentVideo {
public:
    // The base class takes the function that creates its decode task; this one hands back an empty
    // pointer, which stands for a failed creation while the pool itself is running.
    TasklessTranslucent()
        : CWebMTranslucentVideo([](WebMTranslucentState&) { return std::unique_ptr<CDecodeTaskTranslucent>(); }) {}
};

}  // namespace

// With a pool running but no task to give it, the video must fall back to decoding on the main
// thread and show the same pictures as one that was synchronous from the start. This fixture
// starts no pool of its own, so the test creates one.
TEST_F(VideoFactoryTest, TranslucentVideoWithoutItsDecodeTaskDecodesOnTheMainThread) {
    CThreadPool::Create();
    ASSERT_TRUE(CThreadPool::Instance()->Start());
    struct PoolGuard {
        // Declared before the videos, so it is destroyed after them and the pool outlives both. It
        // also cleans up when an ASSERT returns early.
        ~PoolGuard() { CThreadPool::Destroy(); }
    } guard;
    // The colour file has two blocks sharing a time, where looking ahead
    // and stepping one block part ways.
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    WriteBytes("tmp_videos/shared_colour.webm", WithSharedTime(6));
    testing::internal::CaptureStdout();
    TasklessTranslucent video;
    // The message comes from the constructor, so the fallback is already settled before a file is
    // loaded.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't create decode task\n");
    EXPECT_FALSE(video.IsAsynchronous());
    CThreadPool::Instance()->StopAll();
    CWebMTranslucentVideo reference;  // no pool at construction: synchronous
    CThreadPool::Instance()->Start();
    ASSERT_FALSE(reference.IsAsynchronous());
    ASSERT_TRUE(video.Load("tmp_videos/shared_colour.webm", kAlpha));
    ASSERT_TRUE(reference.Load("tmp_videos/shared_colour.webm", kAlpha));
    for (int i = 0; i < 14; ++i) {
        // The clock moves once and both videos update from it, so they are compared at the same
        // position. The 14 steps end at 280, the first time after the two blocks that share 200.
        Frame(20);
        video.Update();
        reference.Update();
        const int64_t p = 20 * (i + 1);
        ASSERT_EQ(Texels(video.GetSurface()), Texels(reference.GetSurface())) << "at " << p;
        EXPECT_EQ(video.GetColourTrack().GetCursor()->CurrentTime(), p >= 200 && p < 280 ? 200 : p / 40 * 40);
    }
}
