#include "core/IntegerText.h"

#include <algorithm>
#include <cstdlib>

namespace kw::core {

namespace {

// strtoll itself saturates at the long long range.
long long ReadDecimal(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

}  // namespace

int32_t ReadSaturatedInt32(const char* text) {
    return int32_t(std::clamp<long long>(ReadDecimal(text), INT32_MIN, INT32_MAX));
}

uint32_t ReadSaturatedBits32(const char* text) {
    return uint32_t(std::clamp<long long>(ReadDecimal(text), INT32_MIN, UINT32_MAX));
}

}  // namespace kw::core
