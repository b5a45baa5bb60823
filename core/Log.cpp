// Placeholder: narrow lines only. Replaced by the full log.
#include "core/Log.h"

#include <cstring>
#include <string>

namespace kw::core {

CLog& CLog::Instance() {
    static CLog* log = new CLog();
    return *log;
}
void CLog::Open(const char16_t*) {}
void CLog::Print(const char* category, int level, const char* format, ...) {
    va_list a;
    va_start(a, format);
    PrintV(category, level, format, a);
    va_end(a);
}
void CLog::PrintV(const char*, int, const char*, va_list) {}
void CLog::PrintW(const char*, int, const char16_t*, ...) {}
void CLog::PrintWV(const char*, int, const char16_t*, va_list) {}
void CLog::Flush() {}
void CLog::Close() {}

}  // namespace kw::core
