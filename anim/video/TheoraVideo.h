#pragma once
// Ogg Theora videos: opaque (one file) and translucent (a colour file and
// an alpha file). The whole file is read into memory and fed to the Ogg
// layer in chunks; Update only moves the position and the next Draw decodes
// packets until the picture reaches it. Main thread only.

#include "anim/video/Video.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kw::graphics {

// The decoding state of one file; all zero until loaded.
struct TheoraStream {
    static constexpr int kMaxSide = 4096;

    ogg_stream_state stream;
    ogg_sync_state sync;
    ogg_page page;
    ogg_packet packet;
    theora_comment comment;
    theora_info info;
    theora_state decoder;
    yuv_buffer picture;
    uint32_t decodedTime;
    const uint8_t* data;
    const uint8_t* readPointer;
    uint32_t size;
    uint32_t chunkSize;
    bool endOfData;
    // A data packet went into this decoder: before that its picture is
    // uninitialised memory (or, after a rewind, the freed decoder's).
    bool frameDecoded;
    // What is set up and has to be released.
    bool syncReady, infoReady, streamReady, decoderReady;
    bool fromFileLayer;  // data is handed back to the file layer

    TheoraStream() { Zero(); }
    void Zero();
    // Reads the file and its three headers; on failure everything set up
    // is released again.
    bool Open(const char* path);
    // The same on a block that stays the caller's.
    bool OpenMemory(const uint8_t* bytes, uint32_t byteCount);
    bool InitDecoder();
    // Releases every state and hands the file back to the file layer.
    void Release();
    uint32_t ReadChunk();
    bool DecodeNextPacket();
    uint32_t ComputeDuration();
    // Back to the start of the file with a fresh decoder.
    void Rewind();
    // The decoder's picture into picture; false when it gives none or no
    // data packet was decoded yet.
    bool TakePicture();
    // Decodes until the picture's time reaches t or the data ends; true
    // when a packet was decoded.
    bool DecodeUntil(uint32_t t);

    static uint32_t ChunkSizeFor(uint32_t size);

private:
    bool Setup();
    bool ReadHeaders();
};

// What both kinds share: the position clock, the frame buffer and the
// texture, sized after the first stream's picture.
class CTheoraVideo : public CVideo {
public:
    using CVideo::Draw;
    void Close() override;
    void Pause() override { ++m_PauseCount; }
    void Resume() override {
        if (m_PauseCount > 0) --m_PauseCount;
    }
    void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) override;
    void Update() override;
    uint32_t GetPosition() override { return m_Position; }
    uint32_t GetDuration() override { return m_Duration; }
    int GetWidth() override;
    int GetHeight() override;
    void SetLooping(bool loop) override { m_Loop = loop; }
    const uint8_t* GetFrameBuffer() override { return m_Buffer.get(); }

    bool IsOpened() const { return m_Opened; }
    int GetPauseCount() const { return m_PauseCount; }
    // Brings the picture up to the position, as Draw does first.
    virtual void CatchUp() = 0;

protected:
    // The stream whose picture sizes the buffer and the texture.
    virtual const TheoraStream& FirstStream() const = 0;
    virtual void ReleaseStreams() = 0;
    bool CreateTexture();
    // Allocates the buffer at the first stream's frame size, every byte
    // fill; false (logged) when it cannot.
    bool PrepareBuffer(uint8_t fill);
    // Whether a picture can be converted into the buffer.
    bool BufferFits(const yuv_buffer& picture) const;
    // The frame buffer's memory; null when there is none.
    virtual std::unique_ptr<uint8_t[]> AllocateBuffer(size_t bytes);

    std::unique_ptr<uint8_t[]> m_Buffer;
    int m_BufferWidth = 0, m_BufferHeight = 0;
    uint32_t m_Position = 0;
    uint32_t m_Duration = 0;
    int m_PauseCount = 0;
    bool m_Opened = false;
    bool m_Loop = false;
};

class CTheoraOpaqueVideo : public CTheoraVideo {
public:
    CTheoraOpaqueVideo() = default;
    ~CTheoraOpaqueVideo() override;
    bool Load(const char* path);

    void Seek(uint32_t ms) override;
    void CatchUp() override;
    uint32_t GetDecodedTime() const { return m_Stream.decodedTime; }

protected:
    const TheoraStream& FirstStream() const override { return m_Stream; }
    void ReleaseStreams() override { m_Stream.Release(); }

private:
    void ConvertFrame();

    TheoraStream m_Stream;
};

class CTheoraTranslucentVideo : public CTheoraVideo {
public:
    CTheoraTranslucentVideo() = default;
    ~CTheoraTranslucentVideo() override;
    bool Load(const char* colourPath, const char* alphaPath);

    void Seek(uint32_t ms) override;
    void CatchUp() override;
    uint32_t GetColourTime() const { return m_Colour.decodedTime; }
    uint32_t GetAlphaTime() const { return m_Alpha.decodedTime; }

protected:
    const TheoraStream& FirstStream() const override { return m_Colour; }
    void ReleaseStreams() override {
        m_Colour.Release();
        m_Alpha.Release();
    }

private:
    void ConvertFrame();
    void SeekStreams(uint32_t t);

    TheoraStream m_Colour;
    TheoraStream m_Alpha;
};

}  // namespace kw::graphics
