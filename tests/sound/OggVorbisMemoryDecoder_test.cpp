/*
 * Runs the decoder over Ogg data built in memory: encoded sines, pages of a foreign stream, and
 * files cut short or padded. A test adds bytes under a path in the fixture's file source and then
 * opens that path, so the decoder goes through its usual file lookup. Vorbis is lossy, so decoded
 * samples are compared by RMS error with a sine generated again from the same parameters, while
 * frame counts and durations of whole files are expected to be exact.
 */
#include "sound/OggVorbisMemoryDecoder.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>

#include "SoundTestUtil.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
using namespace kw::sound::test;

namespace {

// The global source points at a member of the fixture, so TearDown clears it before that member is
// destroyed. GoogleTest builds a new fixture for each test, so no files carry over.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { SetSoundFileSource(&m_Files); }
    void TearDown() override { SetSoundFileSource(nullptr); }

    void Add(const char* path, std::vector<uint8_t> bytes) { m_Files.Add(path, std::move(bytes)); }

    // Decodes everything; the samples as 16-bit values.
    static std::vector<int16_t> DecodeAll(OggVorbisMemoryDecoder& decoder) {
        std::vector<int16_t> all;
        // Read counts in bytes: a full buffer is 8192 bytes, and got / 2 turns the result into
        // samples. A return of 0 ends the loop.
        int16_t buffer[4096];
        while (uint32_t got = decoder.Read(buffer, sizeof(buffer))) all.insert(all.end(), buffer, buffer + got / 2);
        return all;
    }

    CMemorySoundFiles m_Files;
};

// Appends one page of another logical stream carrying a packet of bytes.
std::vector<uint8_t> MakeForeignOgg(const char* text, int serial, bool endOfStream) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    packet.bytes = static_cast<long>(std::strlen(text));
    // The packet is marked as the first of its logical stream, so the data is well-formed Ogg and
    // only its content tells that it is not Vorbis.
    packet.b_o_s = 1;
    packet.e_o_s = endOfStream ? 1 : 0;
    ogg_stream_packetin(&stream, &packet);
    std::vector<uint8_t> out;
    ogg_page page;
    // Flushing forces the page out although the short packet does not fill it. Header and body
    // point into memory owned by the stream state, so they are copied before it is cleared.
    while (ogg_stream_flush(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_stream_clear(&stream);
    return out;
}

// Frames count per channel: 44100 stereo frames are 88200 samples.
struct FormatCase {
    int channels;
    int rate;
    size_t frames;
};

class DecoderFormatTest : public DecoderTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DecoderFormatTest, DecodesEveryFrameCloseToTheSource) {
    const FormatCase c = GetParam();
    Add("a.ogg", MakeOgg(c.frames, c.channels, c.rate));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    EXPECT_EQ(decoder.GetSampleRate(), c.rate);
    EXPECT_EQ(decoder.IsStereo(), c.channels == 2);
    EXPECT_NEAR(decoder.GetDuration(), double(c.frames) / c.rate, 1e-9);

    auto decoded = DecodeAll(decoder);
    EXPECT_TRUE(decoder.IsAtEnd());
    // Vorbis decodes in blocks, so the padding after the last real frame has to be cut off: 1000
    // frames in must give 1000 out, not a whole number of blocks.
    ASSERT_EQ(decoded.size(), c.frames * c.channels);
    auto source = MakeSine(c.frames, c.channels, c.rate);
    for (int ch = 0; ch < c.channels; ++ch) {
        double error = 0;
        for (size_t i = 0; i < c.frames; ++i) {
            double d = double(decoded[i * c.channels + ch]) - source[i * c.channels + ch];
            error += d * d;
        }
        error = std::sqrt(error / c.frames);
        EXPECT_LT(error, 0.02 * 32767) << "channel " << ch;
        // The error check alone would also pass if source and output were both silent; this asks
        // for a real signal, an RMS above about 9830.
        EXPECT_GT(Rms(decoded, c.channels, ch, 0, c.frames), 0.3 * 32767);
    }
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, DecoderFormatTest,
                         ::testing::Values(FormatCase{1, 22050, 22050}, FormatCase{2, 44100, 44100},
                                           FormatCase{1, 44100, 1000}, FormatCase{2, 22050, 66150}),
                         [](const auto& info) {
                             // GoogleTest allows no spaces or punctuation in these names; the
                             // first case becomes Mono22050Hz22050Frames.
                             const FormatCase& c = info.param;
                             return std::string(c.channels == 2 ? "Stereo" : "Mono") + std::to_string(c.rate) + "Hz" +
                                    std::to_string(c.frames) + "Frames";
                         });

TEST_F(DecoderTest, MonoReadOf8192BytesGivesAtMost4096Samples) {
    Add("m.ogg", MakeOgg(22050, 1, 22050));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("m.ogg"));
    std::vector<uint8_t> buffer(8192);
    uint32_t got = decoder.Read(buffer.data(), 8192);
    EXPECT_GT(got, 0u);
    EXPECT_LE(got, 8192u);
}

// A 16-bit stereo frame takes 4 bytes, so a read of 1001 can return 1000 at most. The total of
// 17640 bytes shows that rounding down loses no frame between reads.
TEST_F(DecoderTest, OddReadSizeNeverYieldsHalfASampleOrFrame) {
    Add("s.ogg", MakeOgg(4410, 2, 44100));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("s.ogg"));
    std::vector<uint8_t> buffer(1001);
    size_t total = 0;
    while (uint32_t got = decoder.Read(buffer.data(), 1001)) {
        EXPECT_EQ(got % 4, 0u);
        EXPECT_LE(got, 1001u);
        total += got;
    }
    EXPECT_EQ(total, 4410u * 4);
}

// The scale is 32768: 0.5 gives 16384, and 1.0 gives 32768, which is clamped to 32767. Truncation
// goes toward zero, so -0.00001, about -0.33 after scaling, becomes 0 and not -1.
TEST(DecoderConversion, FloatSamplesTruncateAndClampTo16Bits) {
    struct {
        float in;
        int16_t out;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.99999f, 32767}, {-0.00001f, 0}, {0.5f, 16384}, {2.0f, 32767}, {-3.0f, -32768}};
    for (auto c : cases) EXPECT_EQ(OggVorbisMemoryDecoder::ToPcm16(c.in), c.out) << c.in;
}

TEST_F(DecoderTest, SeekBelowOneMillisecondIsRefusedAndAboveItProceeds) {
    Add("a.ogg", MakeOgg(44100, 1, 44100));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    EXPECT_FALSE(decoder.Seek(0.0005));
    EXPECT_TRUE(decoder.Seek(0.001));
    // With a null buffer Read still has to report the bytes it decoded.
    EXPECT_GT(decoder.Read(nullptr, 100), 0u);
}

TEST_F(DecoderTest, SeekLandsNearTheTargetAndDecodesTheRest) {
    const int rate = 44100;
    const size_t frames = rate * 3;
    Add("a.ogg", MakeOgg(frames, 2, rate, 0.5, 0.2));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    ASSERT_TRUE(decoder.Seek(1.5));
    auto rest = DecodeAll(decoder);
    double remaining = double(rest.size() / 2);
    // Decoding restarts one block late at most.
    EXPECT_NEAR(remaining, frames - 1.5 * rate, 2048);
    // The target is frame 66150 of 132300. A seek may land up to 2048 frames late, but not more
    // than one frame early.
    EXPECT_LE(remaining, frames - 1.5 * rate + 1);
    // The samples are those of the source at that place.
    auto source = MakeSine(frames, 2, rate, 0.5, 0.2);
    // The landing place is worked out backwards from the end: whatever was not decoded lies before
    // it. The comparison thus does not depend on where exactly the seek landed.
    size_t offset = frames - rest.size() / 2;
    double error = 0;
    for (size_t i = 0; i < 4096; ++i) {
        double d = double(rest[i * 2]) - source[(offset + i) * 2];
        error += d * d;
    }
    EXPECT_LT(std::sqrt(error / 4096), 0.1 * 32767);
}

TEST_F(DecoderTest, SeekPastTheEndFails) {
    Add("a.ogg", MakeOgg(22050, 1, 22050));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    EXPECT_FALSE(decoder.Seek(5.0));
}

// The samples must match exactly, not just closely, so nothing left over from the end of the first
// pass may blend into the restart.
TEST_F(DecoderTest, RewindPlaysTheSameSamplesAgain) {
    Add("a.ogg", MakeOgg(10000, 1, 22050));
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    auto first = DecodeAll(decoder);
    ASSERT_TRUE(decoder.IsAtEnd());
    ASSERT_TRUE(decoder.Rewind());
    EXPECT_FALSE(decoder.IsAtEnd());
    EXPECT_EQ(DecodeAll(decoder), first);
}

TEST_F(DecoderTest, DurationIsFoundWhenTheLastChunkHoldsNoPage) {
    auto bytes = MakeOgg(44100, 2, 44100);
    // Zeros contain no page header, so the search for the last page has to go back more than 20000
    // bytes to find the final position.
    bytes.insert(bytes.end(), 20000, 0);  // trailing bytes without any page
    Add("a.ogg", bytes);
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    EXPECT_NEAR(decoder.GetDuration(), 1.0, 1e-9);
}

TEST_F(DecoderTest, TruncatedFileDecodesWhatItHoldsWithoutEndOfStream) {
    auto bytes = MakeOgg(44100 * 2, 1, 44100, 0.5, 0.2);
    // Keeping 60 percent leaves the headers at the front whole but drops the last page with its
    // end-of-stream mark. Where the cut falls depends on the encoder, so the checks below give
    // bounds and not exact values.
    bytes.resize(bytes.size() * 6 / 10);
    Add("a.ogg", bytes);
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    auto decoded = DecodeAll(decoder);
    EXPECT_TRUE(decoder.IsAtEnd());
    EXPECT_GT(decoded.size(), 0u);
    EXPECT_LT(decoded.size(), 44100u * 2);
    double duration = decoder.GetDuration();
    EXPECT_GT(duration, 0.0);
    EXPECT_LT(duration, 2.0);
}

// The bytes come from a plain function pointer, so the case lambdas may not capture anything, and
// a file is built only when its test runs.
struct RefusedCase {
    const char* name;
    std::vector<uint8_t> (*make)();
};

class DecoderRefusedTest : public DecoderTest, public ::testing::WithParamInterface<RefusedCase> {};

// A failed open must leave the decoder as if empty: at its end, with rate 0 and nothing to read,
// yet ready for another Open.
TEST_P(DecoderRefusedTest, OpenFailsAndHoldsNothing) {
    Add("bad.ogg", GetParam().make());
    OggVorbisMemoryDecoder decoder;
    EXPECT_FALSE(decoder.Open("bad.ogg"));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_TRUE(decoder.IsAtEnd());
    EXPECT_EQ(decoder.Read(nullptr, 100), 0u);
    EXPECT_EQ(decoder.GetSampleRate(), 0);
    // The same decoder still opens a good file afterwards.
    Add("good.ogg", MakeOgg(1000, 1, 22050));
    EXPECT_TRUE(decoder.Open("good.ogg"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderRefusedTest,
    ::testing::Values(
        RefusedCase{"TruncatedInsideTheHeaders",
                    [] {
                        auto b = MakeOgg(22050, 1, 22050);
                        // The first Vorbis page takes 58 bytes, so 120 bytes end before the setup
                        // header is complete.
                        b.resize(120);
                        return b;
                    }},
        RefusedCase{"NotVorbis", [] { return MakeForeignOgg("OpusHead\x01\x02 not vorbis", 7, true); }},
        RefusedCase{"NoOggAtAll", [] { return std::vector<uint8_t>(5000, 0x5A); }},
        RefusedCase{"Empty", [] { return std::vector<uint8_t>(); }},
        RefusedCase{"ThreeChannels",
                    [] {
                        // This is a valid Vorbis file, so the channel count is the only reason to
                        // refuse it.
                        auto pcm = MakeSine(4410, 3, 44100);
                        return EncodeOggVorbis(pcm.data(), 4410, 3, 44100);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, MissingFileDoesNotOpen) {
    OggVorbisMemoryDecoder decoder;
    EXPECT_FALSE(decoder.Open("nowhere.ogg"));
    EXPECT_FALSE(decoder.IsOpen());
}

// The decoder has to pick the stream by its content and not take the first one. Getting exactly
// 5000 samples shows that the foreign page adds nothing and costs nothing.
TEST_F(DecoderTest, ForeignStreamBeforeTheVorbisStreamIsSkipped) {
    auto bytes = MakeForeignOgg("some other codec", 99, false);
    auto ogg = MakeOgg(5000, 1, 22050);
    bytes.insert(bytes.end(), ogg.begin(), ogg.end());
    Add("a.ogg", bytes);
    OggVorbisMemoryDecoder decoder;
    ASSERT_TRUE(decoder.Open("a.ogg"));
    EXPECT_EQ(DecodeAll(decoder).size(), 5000u);
}

}  // namespace
