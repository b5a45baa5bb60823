/*
 * Builds an XML document as bytes in memory and hands it out as a file, a malloc buffer or a
 * string. Every element writer appends straight to one shared CXmlWriter, so the order of calls is
 * the order of the output. Creating a child ends its parent's start tag, which is why attributes
 * must come before children, and a child must end before its parent does. The CXmlWriter must
 * outlive its element writers, since their destructors still append.
 */
#include "core/XmlWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/FileHelpers.h"
#include "core/Log.h"
#include "core/TextConvert.h"

namespace kw::core {

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a UTF-8 byte such as 0xC3 is negative in a signed char and would pass
        // the "< 0x20" test.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20) {
            char ref[8];
            // A line feed becomes "&#x0A;", 6 characters plus the terminator, which fits in ref.
            // Two upper-case digits are the form the parser's Decode reads back.
            std::snprintf(ref, sizeof ref, "&#x%02X;", c);
            out += ref;
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// Converting before escaping works because the bytes of a multi-byte UTF-8 character are all 0x80
// or above and so never match a markup character.
std::string XmlEscapeWide(std::u16string_view text) { return XmlEscape(WideToUtf8(text)); }
std::string XmlEscapeAnsi(std::string_view text) { return XmlEscapeWide(AnsiToWide(text)); }

CXmlWriter::CXmlWriter(bool declaration) {
    m_Chunks.reserve(16);
    // The first chunk exists from the start because Append writes to m_Chunks.back().
    m_Chunks.push_back(std::make_unique<char[]>(kChunkSize));
    if (declaration) Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::Append(const char* bytes, ptrdiff_t length) {
    if (!bytes) return;
    size_t left = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    while (left > 0) {
        // A chunk is added only when bytes are still waiting, so every chunk but the last is full.
        // Appending 300000 bytes to an empty writer puts 262144 in the first chunk and 37856 in
        // the second, and m_Used ends at 37856.
        if (m_Used == kChunkSize) {
            m_Chunks.push_back(std::make_unique<char[]>(kChunkSize));
            m_Used = 0;
        }
        size_t n = std::min(left, kChunkSize - m_Used);
        std::memcpy(m_Chunks.back().get() + m_Used, bytes, n);
        m_Used += n;
        bytes += n;
        left -= n;
    }
}

void CXmlWriter::AppendEscapedWide(const char16_t* text) {
    if (!text) return;
    std::string escaped = XmlEscapeWide(text);
    Append(escaped.data(), static_cast<ptrdiff_t>(escaped.size()));
}

bool CXmlWriter::Save(const char16_t* path) const {
    if (m_Chunks.empty()) return false;
    // The pieces point into the chunks, so the document is not joined into one copy here.
    std::vector<FilePiece> pieces;
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        pieces.push_back({m_Chunks[i].get(), i + 1 < m_Chunks.size() ? kChunkSize : m_Used});
    AtomicWriteError error = AtomicWriteError::None;
    if (WriteFileAtomic(path, pieces.data(), pieces.size(), &error)) return true;
    if (error == AtomicWriteError::Open)
        CLog::Instance().PrintW("xmlwriter", kLogError, u"Cannot open file to save (\"%ls\")", path ? path : u"");
    else
        CLog::Instance().PrintW("xmlwriter", kLogError, u"Cannot write file to save (\"%ls\")", path ? path : u"");
    return false;
}

bool CXmlWriter::GetBuffer(char** buffer, size_t* size) const {
    if (!buffer || m_Chunks.empty()) return false;
    std::string text = GetText();
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return false;
    std::memcpy(copy, text.data(), text.size());
    // The terminator is an extra byte that size does not count. On failure neither output is
    // written.
    copy[text.size()] = 0;
    *buffer = copy;
    if (size) *size = text.size();
    return true;
}

std::string CXmlWriter::GetText() const {
    std::string text;
    if (m_Chunks.empty()) return text;
    text.reserve((m_Chunks.size() - 1) * kChunkSize + m_Used);
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        text.append(m_Chunks[i].get(), i + 1 < m_Chunks.size() ? kChunkSize : m_Used);
    return text;
}

CXmlElementWriter::CXmlElementWriter(CXmlWriter& writer, const char* name) : m_Name(name), m_Writer(writer) {
    WriteStartTag();
}

CXmlElementWriter::CXmlElementWriter(CXmlElementWriter& parent, const char* name)
    : m_Name(name), m_Writer(parent.m_Writer), m_Depth(parent.m_Depth + 1) {
    // Must come before the child's own tag, or the child would land inside the parent's start tag.
    parent.CloseStartTag();
    WriteStartTag();
}

CXmlElementWriter::~CXmlElementWriter() { End(); }

void CXmlElementWriter::WriteStartTag() {
    m_Writer.Append("<");
    m_Writer.Append(m_Name);
    m_Writer.Append(" ");
}

void CXmlElementWriter::CloseStartTag() {
    // m_HasChildren also records that the start tag is closed, so only the first child writes the
    // ">".
    if (m_HasChildren) return;
    m_Writer.Append(">\n");
    m_HasChildren = true;
}

void CXmlElementWriter::WriteAttribute(const char* name, const char* value) {
    m_Writer.Append(name);
    m_Writer.Append("=\"");
    // Null is written as an empty value. Bytes from 0x80 up pass unchanged, so value should
    // already be in the document's encoding.
    std::string escaped = XmlEscape(value ? value : "");
    m_Writer.Append(escaped.data(), static_cast<ptrdiff_t>(escaped.size()));
    m_Writer.Append("\" ");
}

void CXmlElementWriter::WriteAttributeW(const char* name, const char16_t* value) {
    m_Writer.Append(name);
    m_Writer.Append("=\"");
    m_Writer.AppendEscapedWide(value ? value : u"");
    m_Writer.Append("\" ");
}

void CXmlElementWriter::End() {
    if (m_Closed) return;
    // Makes an explicit End followed by the destructor write the closing tag once. Without
    // children, an element "a" with x set to 1 comes out as <a x="1" />.
    m_Closed = true;
    if (!m_HasChildren) {
        m_Writer.Append("/>\n");
    } else {
        m_Writer.Append("</");
        m_Writer.Append(m_Name);
        m_Writer.Append(">\n");
    }
}

}  // namespace kw::core
