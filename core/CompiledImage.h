#pragma once
// What a loader reports about a compiled declaration image (a ".bindump")
// it will not use. Every loader of such images reports through these.

namespace kw::core {

// Logs "<what> bindump is corrupted or has another version. Current
// revision: <current>, bindump's revision<found>" (level error).
void LogCorruptedImage(const char* category, const char* what, unsigned current, unsigned found);

// Logs "<prefix>'<file>' refused: <reason>" (level error) and shows the
// "Error" box "'<file>' has wrong format version or is corrupted.\nSupported
// format: <supported>, format in bindump: <found>".
void ReportRefusedImage(const char* category, const char* prefix, const char* file, const char* reason,
                        int supported, int found);

}  // namespace kw::core
