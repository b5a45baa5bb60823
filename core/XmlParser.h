#pragma once
// One-pass XML reader over a byte buffer. It builds no tree and allocates
// only one decode buffer; elements, attributes and texts reach the callbacks
// as slices of the input (or of the decode buffer for text with character
// references), valid only during the callback.
//
// Accepted: the subset the game's own files use. End tag names are not
// matched against start tags; element text is reported only for elements
// without child elements or comments. Refused (false): no prolog containing
// "xml" before the first ">", nesting deeper than kXmlMaxDepth, an end tag
// with no open element, a construct cut off by the end of the buffer, an
// unknown or malformed character reference, an attribute without a quoted
// value, and a "/" inside a tag that does not end it. Elements still open at
// the end of the buffer are read as far as they go. The parser never reads
// outside [text, text + length).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kw::core {

struct XmlSlice {
    const char* data;
    uint32_t length;  // bytes; not zero-terminated
    std::string_view View() const { return {data, length}; }
};

// One per open element, indexed by depth (the root element is depth 0).
struct XmlParseFrame {
    const char* name;
    uint32_t nameLength;
    void* user[3];     // for the callbacks; zeroed when the element starts
    const char* text;  // first byte after the start tag's ">", or null
    uint32_t textLength;
    std::string_view Name() const { return {name, nameLength}; }
};

constexpr int kXmlMaxDepth = 64;

using XmlElementCallback = void (*)(void* user, XmlParseFrame* frames, int depth);
using XmlAttributeCallback = void (*)(void* user, XmlParseFrame* frames, int depth, const XmlSlice* name,
                                      const XmlSlice* value, bool utf8);
using XmlTextCallback = void (*)(void* user, XmlParseFrame* frames, int depth, bool utf8);

enum class XmlParseStatus {
    Ok,
    NoProlog,      // no ">" at all, or the prolog lacks "xml"; no callback was called
    TooDeep,       // a start tag at depth kXmlMaxDepth
    UnbalancedEnd, // an end tag with no open element
    Truncated,     // the buffer ends inside a tag, comment or attribute value
    BadReference,  // "&" not followed by a known entity or a 1-2 digit character reference
    Malformed,     // a tag that cannot be read (no name, value without quotes, stray "/" or "<")
};

const char* XmlParseStatusText(XmlParseStatus status);

// Callbacks may be null. Order for one element: onElementStart, onAttribute
// per attribute, onStartTagEnd; then for "/>" onElementEnd at once, else the
// children and at the end tag onText (when the element has text) and
// onElementEnd. errorOffset, when given, receives the byte offset where a
// refused parse stopped. Callbacks already made before a refusal stand.
XmlParseStatus SaxParseXmlStatus(const char* text, size_t length, void* user, XmlElementCallback onElementStart,
                                 XmlAttributeCallback onAttribute, XmlElementCallback onStartTagEnd,
                                 XmlElementCallback onElementEnd, XmlTextCallback onText,
                                 size_t* errorOffset = nullptr);

inline bool SaxParseXml(const char* text, size_t length, void* user, XmlElementCallback onElementStart,
                        XmlAttributeCallback onAttribute, XmlElementCallback onStartTagEnd,
                        XmlElementCallback onElementEnd, XmlTextCallback onText) {
    return SaxParseXmlStatus(text, length, user, onElementStart, onAttribute, onStartTagEnd, onElementEnd, onText) ==
           XmlParseStatus::Ok;
}

}  // namespace kw::core
