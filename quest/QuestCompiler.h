#pragma once
// Compiles a quest document ("properties/quest.xml") into the quest data
// image, and checks an image in one validating pass before it is used.

#include "core/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qe {

// Appends the whole image (magic first) to out. Problems of the document
// (an unknown object element, a malformed number, a value too long for its
// field) are reported with an "Error" box each; the offending element or
// value is left out and compiling goes on. False when anything was reported.
bool CompileQuestDocument(const kw::core::CSettingsGroup& document, std::string& out);

// One pass over an image: the magic, every record inside its parent and at
// least its head, counts consistent with sizes, record types 1 to 5, hint
// blocks and name records well formed. False with the reason in why.
bool ValidateQuestImage(const uint8_t* data, size_t size, std::string* why = nullptr);

// "%f %f" read in the C locale's format whatever the process locale is;
// numbers missing or malformed are 0. The count of numbers read.
int ParseFloats(std::string_view text, float* out, int count);

}  // namespace qe
