/*
 * Carves allocations out of a chain of malloc'd blocks by advancing each block's used count, so
 * memory goes back only when the whole chain is freed.
 */
#include "core/BlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace kw::core {

void* BlockPool::Alloc(size_t bytes, size_t align) {
    if (m_BlockSize <= kHeader || bytes > m_BlockSize - kHeader) return nullptr;
    if (align == 0) align = 1;
    Block* last = nullptr;
    for (Block* b = m_Head; b; b = b->next) {
        // Rounds the offset up to align: used 5 with align 8 gives (5 + 7) & ~7 = 8.
        size_t start = (b->used + align - 1) & ~(align - 1);
        if (start + bytes <= m_BlockSize - kHeader) {
            b->used = start + bytes;
            return reinterpret_cast<uint8_t*>(b) + kHeader + start;
        }
        last = b;
    }
    void* raw = std::malloc(m_BlockSize);
    if (!raw) return nullptr;
    Block* b = static_cast<Block*>(raw);
    b->next = nullptr;
    b->used = bytes;
    (last ? last->next : m_Head) = b;
    return reinterpret_cast<uint8_t*>(b) + kHeader;
}

void BlockPool::FreeAll() {
    for (Block* b = m_Head; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    // A null head lets Alloc start a new chain and makes a second FreeAll harmless.
    m_Head = nullptr;
}

size_t BlockPool::BlockCount() const {
    size_t n = 0;
    for (Block* b = m_Head; b; b = b->next) ++n;
    return n;
}

void* AllocFromPool(size_t bytes) {
    // Never deleted, so names stay valid even during static destruction.
    static BlockPool* pool = new BlockPool(65536);
    return pool->Alloc(bytes, 8);
}

}  // namespace kw::core
