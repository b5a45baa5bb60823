#pragma once
// Ogg Theora videos: opaque (one file) and translucent (a colour file and
// an alpha file). The whole file is read into memory and fed to the Ogg
// layer in chunks; Update only moves the position and the next Draw decodes
// packets until the picture reaches it. Main thread only.

#include "anim/video/Video.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kw::graphics {

struct TheoraStream;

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
    bool BufferFits(const TheoraStream& stream) const;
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
    CTheoraOpaqueVideo();
    ~CTheoraOpaqueVideo() override;
    bool Load(const char* path);

    void Seek(uint32_t ms) override;
    void CatchUp() override;
    uint32_t GetDecodedTime() const;

protected:
    const TheoraStream& FirstStream() const override { return *m_Stream; }
    void ReleaseStreams() override;

private:
    void ConvertFrame();

    std::unique_ptr<TheoraStream> m_Stream;
};

class CTheoraTranslucentVideo : public CTheoraVideo {
public:
    CTheoraTranslucentVideo();
    ~CTheoraTranslucentVideo() override;
    bool Load(const char* colourPath, const char* alphaPath);

    void Seek(uint32_t ms) override;
    void CatchUp() override;
    uint32_t GetColourTime() const;
    uint32_t GetAlphaTime() const;

protected:
    const TheoraStream& FirstStream() const override { return *m_Colour; }
    void ReleaseStreams() override;

private:
    void ConvertFrame();
    void SeekStreams(uint32_t t);

    std::unique_ptr<TheoraStream> m_Colour;
    std::unique_ptr<TheoraStream> m_Alpha;
};

}  // namespace kw::graphics
