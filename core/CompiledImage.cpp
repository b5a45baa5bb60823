/*
 * Formats a loader's refusal for the log and, in one case, a message box; neither function returns
 * a status, so the caller must drop the image itself.
 */
#include "core/CompiledImage.h"

#include "core/Log.h"

namespace kw::core {

void LogCorruptedImage(const char* category, const char* what, unsigned current, unsigned found) {
    CLog::Instance().Print(category, kLogError,
                           "%s bindump is corrupted or has another version. Current revision: %u, bindump's revision%u",
                           what, current, found);
}

void ReportRefusedImage(const char* category, const char* prefix, const char* file, const char* reason,
                        int supported, int found) {
    // Only the log gets the reason; the box shows the file and both format numbers.
    CLog::Instance().Print(category, kLogError, "%s'%s' refused: %s", prefix, file, reason);
    ShowMessageBoxF("Error",
                    "'%s' has wrong format version or is corrupted.\nSupported format: %i, format in bindump: %i",
                    file, supported, found);
}

}  // namespace kw::core
