/*
 * Tests Theora playback on short demo files, from whole videos down to the single stream. A
 * stepped clock drives the videos: Update only moves the position, and Draw or CatchUp then
 * decodes up to it, so a test must call one of these before it looks at the pixels. Pictures are
 * compared as copies of the frame buffer, often with the picture a freshly loaded video shows
 * after a seek to the same time. Later tests deny the buffer, feed damaged files and step a
 * TheoraStream by hand, and the last one runs two of them again in a child process.
 */
#include "anim/video/TheoraStream.h"
#include "anim/video/TheoraVideo.h"
#include "anim/video/Video.h"
#include "tests/anim/VideoTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kw::graphics;
using namespace kw::graphics::test;

namespace {

// The paths are relative to the binary folder, which the fixture enters before each test.
constexpr const char* kOpaque = "videos/opaque.ogv";
constexpr const char* kColour = "videos/colour.ogv";
constexpr const char* kAlpha = "videos/alpha.ogv";

// The frame buffer as BGRA words.
std::vector<uint32_t> Pixels(CVideo& video) {
    const auto* p = reinterpret_cast<const uint32_t*>(video.GetFrameBuffer());
    // A closed video has no buffer. The empty result makes a size or picture comparison fail
    // instead of reading through null.
    if (!p) return {};
    // A copy, so that it can still be compared after the video has decoded further.
    return std::vector<uint32_t>(p, p + size_t(video.GetWidth()) * size_t(video.GetHeight()));
}

class TheoraTest : public VideoTest {
protected:
    // The picture of an opaque video sought to t from a fresh load.
    static std::vector<uint32_t> Reference(uint32_t t) {
        CTheoraOpaqueVideo video;
        EXPECT_TRUE(video.Load(kOpaque));
        video.Seek(t);
        return Pixels(video);
    }
};

}  // namespace

TEST(TheoraChunks, ChunkSizeFollowsTheFileSize) {
    // From 7 to 65535 bytes the rows fit an eighth of the size rounded up to a power of two: 1000
    // / 8 = 125 gives 128, while 1025 / 8 is just over 128 and gives 256. From 65536 on the chunk
    // is 32768. Four bytes give 0, the low end of the table.
    const std::pair<uint32_t, uint32_t> cases[] = {{1000, 128}, {1024, 128}, {1025, 256}, {7, 1}, {4, 0},
                                                   {65535, 8192}, {65536, 32768}, {5000000, 32768}};
    for (auto [size, chunk] : cases) EXPECT_EQ(TheoraStream::ChunkSizeFor(size), chunk) << size;
}

TEST_F(TheoraTest, OpensWithItsSizeDurationAndFirstPicture) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    EXPECT_TRUE(video.IsOpened());
    EXPECT_EQ(video.GetWidth(), 320);
    EXPECT_EQ(video.GetHeight(), 240);
    EXPECT_GE(video.GetDuration(), 2960u);
    EXPECT_LE(video.GetDuration(), 3000u);
    EXPECT_LE(video.GetDecodedTime(), 40u) << "the first picture only";
    ASSERT_NE(video.GetSurface(), nullptr);
    const std::vector<uint32_t> pixels = Pixels(video);
    ASSERT_EQ(pixels.size(), 320u * 240u);
    EXPECT_EQ(Texels(video.GetSurface()), pixels) << "the first picture is uploaded at load";
    // 101 shares no factor with the width of 320, so the samples wander through the columns
    // instead of testing the same few. The alpha byte of an opaque video must be full everywhere.
    for (size_t i = 0; i < pixels.size(); i += 101) ASSERT_EQ(pixels[i] >> 24, 0xFFu);
}

TEST_F(TheoraTest, UpdateOnlyMovesThePositionAndDrawDecodesUpToIt) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    const std::vector<uint32_t> first = Pixels(video);
    const uint32_t decoded = video.GetDecodedTime();
    // Position and decoded time are separate: the step brings the position to 500 and leaves the
    // decoder where loading put it.
    Step(video, 500);
    EXPECT_EQ(video.GetPosition(), 500u);
    EXPECT_EQ(video.GetDecodedTime(), decoded) << "Update must not decode";
    ASSERT_TRUE(m_Renderer->BeginFrame());
    video.Draw(*m_Renderer, 0, 0);
    m_Renderer->EndFrame();
    // The decoder stops at the first picture that reaches the position, so it may overshoot, but
    // by less than 40 ms.
    EXPECT_GE(video.GetDecodedTime(), 500u);
    EXPECT_LT(video.GetDecodedTime(), 540u);
    EXPECT_NE(Pixels(video), first);
    EXPECT_EQ(Texels(video.GetSurface()), Pixels(video));
    EXPECT_EQ(Pixels(video), Reference(500)) << "playing up to a time shows what a seek there shows";
}

TEST_F(TheoraTest, SeeksForwardBackwardAndToTheDuration) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.Seek(2000);
    EXPECT_EQ(video.GetPosition(), 2000u);
    EXPECT_GE(video.GetDecodedTime(), 2000u);
    const std::vector<uint32_t> at2000 = Pixels(video);
    // Going back can't continue from the present decoder state, so the upper bound matters here:
    // without a rewind the decoded time would still be at 2000 or more.
    video.Seek(400);
    EXPECT_EQ(video.GetPosition(), 400u);
    EXPECT_GE(video.GetDecodedTime(), 400u);
    EXPECT_LT(video.GetDecodedTime(), 440u) << "a backward seek rewinds and decodes from the start";
    video.Seek(2000);
    EXPECT_EQ(Pixels(video), at2000);
    video.Seek(video.GetDuration());
    EXPECT_EQ(video.GetPosition(), video.GetDuration()) << "the opaque video accepts the duration";
    // One millisecond past the end is refused, and the position stays where the previous seek left
    // it.
    video.Seek(video.GetDuration() + 1);
    EXPECT_EQ(video.GetPosition(), video.GetDuration());
}

TEST_F(TheoraTest, LoopingVideoWrapsWhenDrawnPastTheEnd) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    video.SetLooping(true);
    const uint32_t duration = video.GetDuration();
    video.Seek(duration - 100);
    // 100 ms before the end plus 300 ms is 200 ms past it, so the wrapped position is 200. The
    // wrap is checked after CatchUp, which does the decoding.
    Step(video, 300);
    video.CatchUp();
    EXPECT_EQ(video.GetPosition(), 200u);
    EXPECT_GE(video.GetDecodedTime(), 200u);
    EXPECT_LT(video.GetDecodedTime(), 240u);
    EXPECT_EQ(Pixels(video), Reference(200));
}

TEST_F(TheoraTest, NonLoopingVideoKeepsItsLastPicture) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    // 5000 ms lies well past the roughly 3000 ms of the file. The position keeps counting with the
    // clock, but there is nothing more to decode.
    Step(video, 5000);
    video.CatchUp();
    const std::vector<uint32_t> last = Pixels(video);
    Step(video, 1000);
    video.CatchUp();
    EXPECT_EQ(video.GetPosition(), 6000u);
    EXPECT_EQ(Pixels(video), last);
}

TEST_F(TheoraTest, PausedVideoKeepsItsPictureAndPausesNest) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(kOpaque));
    const std::vector<uint32_t> first = Pixels(video);
    // A resume without a pause leaves the count at 0. Two pauses and one resume then leave 1, so
    // the first step moves nothing. After the last resume the position is 300 and not 600: time
    // spent paused isn't made up.
    video.Resume();
    EXPECT_EQ(video.GetPauseCount(), 0);
    video.Pause();
    video.Pause();
    video.Resume();
    Step(video, 300);
    video.CatchUp();
    EXPECT_EQ(video.GetPosition(), 0u);
    EXPECT_EQ(Pixels(video), first);
    video.Resume();
    Step(video, 300);
    EXPECT_EQ(video.GetPosition(), 300u);
}

TEST_F(TheoraTest, AudioStreamBesideTheVideoIsRefused) {
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load("videos/audiofirst.ogv"));
    EXPECT_EQ(video.GetWidth(), 320);
    // Width and height are known from the headers alone; the seek makes the stream decode data
    // packets as well.
    video.Seek(1000);
    EXPECT_GE(video.GetDecodedTime(), 1000u);
}

TEST_F(TheoraTest, TranslucentVideoTakesItsAlphaFromTheAlphaFile) {
    CTheoraTranslucentVideo video;
    ASSERT_TRUE(video.Load(kColour, kAlpha));
    EXPECT_GE(video.GetDuration(), 2960u);
    video.SetLooping(true);
    // Six steps of 700 ms make 4200 ms, more than the file lasts, so the loop also covers the wrap
    // of both streams.
    for (int step = 0; step < 6; ++step) {
        const std::vector<uint32_t> pixels = Pixels(video);
        ASSERT_EQ(pixels.size(), 320u * 240u);
        for (int y = 20; y < 240; y += 50) {
            // Column 40 lies in the transparent half and column 280 in the opaque one. The margin
            // of 6 allows for lossy compression of the alpha picture.
            EXPECT_LE(pixels[size_t(y) * 320 + 40] >> 24, 6u) << "step " << step;
            EXPECT_GE(pixels[size_t(y) * 320 + 280] >> 24, 249u) << "step " << step;
        }
        Step(video, 700);
        video.CatchUp();
        // Dividing by 40 compares picture numbers instead of exact times: 680 and 719 both give
        // 17.
        EXPECT_EQ(video.GetColourTime() / 40, video.GetAlphaTime() / 40) << "the streams go together";
    }
    // Unlike the opaque video, which accepts a seek to exactly its duration.
    video.Seek(video.GetDuration());
    EXPECT_NE(video.GetPosition(), video.GetDuration()) << "the translucent video ignores the duration";
}

TEST_F(TheoraTest, TranslucentPicturesOfDifferentSizesAreNeverConverted) {
    CTheoraTranslucentVideo video;
    ASSERT_TRUE(video.Load(kColour, "videos/small.ogv"));
    const std::vector<uint32_t> transparent(320u * 240u, 0u);
    EXPECT_EQ(Pixels(video), transparent) << "the buffer has the colour file's size and stays transparent";
    // Seeking and playing are both tried, since either could start a conversion that mixes two
    // picture sizes.
    video.Seek(500);
    Step(video, 300);
    video.CatchUp();
    EXPECT_EQ(Pixels(video), transparent);
    EXPECT_EQ(Texels(video.GetSurface()), transparent);
}

namespace {

// Videos whose frame buffer cannot be had while refuse is set.
template <class Video>
class RefusingBuffer : public Video {
public:
    bool refuse = true;
    // Size of the last request, noted even when it is refused.
    size_t asked = 0;
    // Opens the protected stream to the checks. The this-> is needed because the base class
    // depends on the template parameter.
    const TheoraStream& First() const { return this->FirstStream(); }

protected:
    // Replaces the video's own allocation. Null stands for memory that ran out; otherwise the base
    // class allocates as usual.
    std::unique_ptr<uint8_t[]> AllocateBuffer(size_t bytes) override {
        asked = bytes;
        return refuse ? nullptr : Video::AllocateBuffer(bytes);
    }
};

// Checks the state after a failed Load: the message on stdout, one request of 307200 bytes for the
// 320 x 240 picture, and a video that holds neither buffer, surface, file nor decoder parts.
template <class Video>
void ExpectClosedAndReleased(RefusingBuffer<Video>& video, const std::string& out) {
    EXPECT_EQ(out, "can't allocate buffer\n");
    EXPECT_EQ(video.asked, 320u * 240u * 4u) << "asked for the frame size before decoding";
    EXPECT_FALSE(video.IsOpened());
    EXPECT_EQ(video.GetFrameBuffer(), nullptr);
    EXPECT_EQ(video.GetSurface(), nullptr);
    EXPECT_EQ(video.GetDuration(), 0u);
    const TheoraStream& first = video.First();
    EXPECT_EQ(first.data, nullptr) << "the file goes back to the file layer";
    EXPECT_FALSE(first.syncReady || first.infoReady || first.streamReady || first.decoderReady);
}

}  // namespace

TEST_F(TheoraTest, BufferThatCannotBeAllocatedFailsTheOpenAndReleasesTheStreams) {
    RefusingBuffer<CTheoraOpaqueVideo> opaque;
    // The capture has to begin before Load, which prints the message, and ends when the helper's
    // argument fetches the text.
    testing::internal::CaptureStdout();
    const bool opaqueLoaded = opaque.Load(kOpaque);
    ExpectClosedAndReleased(opaque, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(opaqueLoaded);

    RefusingBuffer<CTheoraTranslucentVideo> translucent;
    testing::internal::CaptureStdout();
    const bool translucentLoaded = translucent.Load(kColour, kAlpha);
    ExpectClosedAndReleased(translucent, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(translucentLoaded);

    // The same videos open once the memory is there, and a failed reload
    // closes what was playing.
    opaque.refuse = translucent.refuse = false;
    ASSERT_TRUE(opaque.Load(kOpaque));
    ASSERT_TRUE(translucent.Load(kColour, kAlpha));
    EXPECT_NE(opaque.GetFrameBuffer(), nullptr);
    EXPECT_NE(translucent.GetFrameBuffer(), nullptr);
    opaque.Seek(500);
    EXPECT_EQ(Pixels(opaque), Reference(500));
    // This time the video is open and showing a picture, so the failing Load also has the old
    // stream, buffer and surface to give up.
    opaque.refuse = true;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(opaque.Load(kOpaque));
    ExpectClosedAndReleased(opaque, testing::internal::GetCapturedStdout());
    Step(opaque, 300);
    EXPECT_EQ(opaque.GetPosition(), 0u) << "a closed video does not play";
}

TEST_F(TheoraTest, MalformedAndTruncatedFilesFailAndReleaseWhatTheyOpened) {
    const std::vector<uint8_t> good = ReadBytes(kOpaque);
    // Makes sure the slices taken from the file below lie inside it.
    ASSERT_GT(good.size(), 10000u);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"tiny", {'O', 'g', 'g'}},
        {"not ogg", std::vector<uint8_t>(5000, 0x42)},
        {"first page only", std::vector<uint8_t>(good.begin(), good.begin() + 58)},
        {"headers cut", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
        {"webm", ReadBytes("videos/opaque.webm")},
    };
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    int index = 0;
    for (const auto& [name, bytes] : cases) {
        const std::string file = "tmp_videos/bad_" + std::to_string(index++) + ".ogv";
        WriteBytes(file, bytes);
        CTheoraOpaqueVideo opaque;
        EXPECT_FALSE(opaque.Load(file.c_str())) << name;
        EXPECT_FALSE(opaque.IsOpened()) << name;
        CTheoraTranslucentVideo translucent;
        // The bad file is tried in both places. As the alpha file it fails after a good colour
        // file, which then has to be released too; as the colour file it fails first.
        EXPECT_FALSE(translucent.Load(kColour, file.c_str())) << name;
        EXPECT_FALSE(translucent.Load(file.c_str(), kAlpha)) << name;
    }
    // A truncated tail still plays what it has.
    const std::string cut = "tmp_videos/cut.ogv";
    WriteBytes(cut, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
    CTheoraOpaqueVideo video;
    ASSERT_TRUE(video.Load(cut.c_str()));
    // Half the bytes still hold complete headers, so the file opens. The step asks for 2900 ms,
    // but decoding ends with the data.
    Step(video, 2900);
    video.CatchUp();
    EXPECT_LT(video.GetDecodedTime(), 2900u);
}

TEST_F(TheoraTest, FactoryPicksTheoraForOgvPaths) {
    bool ok = false;
    // The factory returns a plain pointer that the caller owns, hence the unique_ptr around it.
    std::unique_ptr<CVideo> opaque(CreateOpaqueVideo(kOpaque, &ok));
    EXPECT_TRUE(ok);
    EXPECT_NE(dynamic_cast<CTheoraOpaqueVideo*>(opaque.get()), nullptr);
    std::unique_ptr<CVideo> translucent(CreateTranslucentVideo(kColour, kAlpha, &ok));
    EXPECT_TRUE(ok);
    EXPECT_NE(dynamic_cast<CTheoraTranslucentVideo*>(translucent.get()), nullptr);
}

namespace {

// Where the demo video's data pages start: after the page that ends the
// setup header.
size_t HeaderPagesEnd(const std::vector<uint8_t>& bytes) {
    // Walks the Ogg pages. A page has 27 fixed bytes, the last of them the segment count, then one
    // length byte per segment, then the body. One segment of 42 bytes makes a page of 27 + 1 + 42
    // = 70 bytes. Returns the offset behind the first page holding the setup header's mark, or 0
    // if none is found, which callers must check.
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes[at] == 'O' && bytes[at + 1] == 'g') {
        const size_t segments = bytes[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i) length += bytes[at + 27 + i];
        // The end is clamped to the file, as a cut last page can claim more bytes than there are.
        const std::string page(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + length)));
        at += length;
        // 0x82 is the type byte of the Theora setup header, followed by the codec's name. The hex
        // escape ends at the t, which is no hex digit.
        if (page.find("\x82theora") != std::string::npos) return at;
    }
    return 0;
}

}  // namespace

TEST_F(TheoraTest, NoPictureIsTakenBeforeADataPacketWentIntoTheDecoder) {
    std::vector<uint8_t> bytes = ReadBytes(kAlpha);
    const size_t headersEnd = HeaderPagesEnd(bytes);
    ASSERT_GT(headersEnd, 0u);
    ASSERT_LT(headersEnd, bytes.size());
    // The stream reads from the vector itself, and the test relies on that when it blanks the data
    // later. The vector is declared first and so outlives the stream.
    auto stream = std::make_unique<TheoraStream>();
    ASSERT_TRUE(stream->OpenMemory(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(stream->InitDecoder());
    EXPECT_FALSE(stream->TakePicture()) << "a fresh decoder's picture is uninitialised memory";
    stream->ComputeDuration();
    EXPECT_FALSE(stream->TakePicture()) << "the duration scan decodes nothing";
    // The scan leaves the reading at the start: the headers come again and
    // are refused as pictures, then the first data packet.
    bool decoded = false;
    // Theora puts three header packets before the data, so passes 0 to 2 are refused and pass 3
    // decodes. The limit keeps a broken stream from looping for ever.
    for (int i = 0; i < 4 && !decoded; ++i) {
        decoded = stream->DecodeNextPacket();
        if (!decoded) {
            EXPECT_FALSE(stream->TakePicture()) << "after refused packet " << i;
        }
    }
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(stream->TakePicture());
    EXPECT_EQ(stream->picture.y_width, 320);

    // The data pages gone, a rewind decodes only the headers (refused as
    // pictures): the new decoder has no picture, the old one was freed.
    std::fill(bytes.begin() + long(headersEnd), bytes.end(), uint8_t(0));
    // The decoder had a picture until now. After the rewind it is a new one that met only headers,
    // so a leftover "has picture" mark would hand out memory never written by it.
    stream->Rewind();
    EXPECT_TRUE(stream->decoderReady);
    EXPECT_FALSE(stream->TakePicture()) << "no data packet since the rewind";
    stream->Release();
    EXPECT_FALSE(stream->TakePicture());
}

TEST_F(TheoraTest, VideoOfHeadersOnlyOpensWithoutAPicture) {
    std::vector<uint8_t> bytes = ReadBytes(kAlpha);
    const size_t headersEnd = HeaderPagesEnd(bytes);
    ASSERT_GT(headersEnd, 0u);
    bytes.resize(headersEnd);
    ASSERT_EQ(std::system("mkdir -p tmp_videos"), 0);
    // Per process: the quarantine-free re-run of this test runs beside it.
    const std::string path = "tmp_videos/headers_only_" + std::to_string(getpid()) + ".ogv";
    WriteBytes(path, bytes);
    // The second round creates its decoder right after the first one's memory was freed, the case
    // in which an old picture could turn up.
    for (int round = 0; round < 2; ++round) {
        CTheoraOpaqueVideo video;
        ASSERT_TRUE(video.Load(path.c_str()));
        EXPECT_EQ(Pixels(video), std::vector<uint32_t>(320u * 240u, 0xFFFFFFFFu)) << "the buffer keeps its fill";
        video.Seek(0);
        Step(video, 100);
        video.CatchUp();
        EXPECT_EQ(Pixels(video), std::vector<uint32_t>(320u * 240u, 0xFFFFFFFFu));
    }
}

// Freed memory is handed out again at once (no AddressSanitizer quarantine,
// as with the plain allocator): a new decoder then finds the freed one's
// picture. The two cases above run again in a process of their own so.
TEST(TheoraReuse, NoStalePictureWhenFreedMemoryIsReusedAtOnce) {
    // The variable is set only in the command below. It keeps the child from starting a child of
    // its own.
    if (std::getenv("KW_THEORA_REUSE_CHILD")) GTEST_SKIP() << "in the child";
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appended to the options already set, so that these stay in force for the child.
    const std::string asan = std::string(options ? options : "") + ":quarantine_size_mb=0";
    // Starts this same test program again. The path uses the number of this process because
    // /proc/self would mean the shell that system() starts. The filter picks just the two tests
    // that look for a stale picture.
    const std::string command = "KW_THEORA_REUSE_CHILD=1 ASAN_OPTIONS='" + asan +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter='TheoraTest.NoPicture*:TheoraTest.VideoOfHeaders*'"
                                " >/dev/null 2>&1";
    // A gtest program exits with 0 only if no test failed. The child's output is thrown away, so
    // the message gives the command to run by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
