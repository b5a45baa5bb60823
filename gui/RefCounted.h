#pragma once
// The reference-counted base of widgets, windows and widget effects, held by
// boost::intrusive_ptr handles. The count is 32 bits wide (a narrower one
// wrapped with enough handles and freed a live object); it is not atomic:
// main thread only.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace kw::misc {

class CRefCountedObj {
public:
    CRefCountedObj() = default;
    CRefCountedObj(const CRefCountedObj&) = delete;
    CRefCountedObj& operator=(const CRefCountedObj&) = delete;
    virtual ~CRefCountedObj() = default;

    void AddRef() { ++m_RefCount; }
    // Deletes the object when the last handle goes.
    void Release() {
        if (--m_RefCount == 0) delete this;
    }
    uint32_t GetRefCount() const { return m_RefCount; }

private:
    uint32_t m_RefCount = 0;
};

inline void intrusive_ptr_add_ref(CRefCountedObj* object) { object->AddRef(); }
inline void intrusive_ptr_release(CRefCountedObj* object) { object->Release(); }

}  // namespace kw::misc
