#pragma once
// A chain of fixed-size blocks handing out bytes in order; allocations are
// never freed one by one. Not thread-safe.

#include <cstddef>

namespace kw::core {

class BlockPool {
public:
    explicit BlockPool(size_t blockSize) : m_BlockSize(blockSize) {}
    ~BlockPool() { FreeAll(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Bytes from the first block with room, else from a new block appended to
    // the chain. Null when the request cannot fit an empty block. align is a
    // power of two (1 = packed, as the format allows; names need 2).
    void* Alloc(size_t bytes, size_t align = 1);
    void FreeAll();
    size_t BlockSize() const { return m_BlockSize; }
    size_t BlockCount() const;

private:
    struct Block {
        Block* next;
        size_t used;  // bytes handed out after the header
    };
    static constexpr size_t kHeader = 16;  // keeps the payload 16-byte aligned
    size_t m_BlockSize;
    Block* m_Head = nullptr;
};

// The process-wide pool of 65536-byte blocks for names kept for the whole
// run (interned names). 8-byte aligned results.
void* AllocFromPool(size_t bytes);

}  // namespace kw::core
