#pragma once
// The Ogg and Theora decoding state of one file, and the conversion of the
// decoder's pictures into frame buffers (implemented with the Theora
// videos). For the Theora videos and their tests.

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cstdint>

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

// Decoder pictures into a frame buffer of their size.
void ConvertTheoraBuffer(uint8_t* destination, const yuv_buffer* frame);
void ConvertTheoraBufferWithAlpha(uint8_t* destination, const yuv_buffer* colour, const yuv_buffer* alpha);

}  // namespace kw::graphics
