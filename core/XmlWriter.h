#pragma once
// Streaming XML writer: scoped element writers append tags and attributes
// to 256 KB chunks held in memory, and Save writes them to disk at once.
// Main thread; one writer per document.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw::core {

// Attribute text escaping: control bytes 0x00-0x1F become "&#xHH;", the five
// markup characters their named entities; other bytes are copied.
std::string XmlEscape(std::string_view text);
std::string XmlEscapeWide(std::u16string_view text);  // as UTF-8
std::string XmlEscapeAnsi(std::string_view text);

class CXmlWriter {
public:
    static constexpr size_t kChunkSize = 262144;

    // With declaration, the output starts with the XML declaration line.
    explicit CXmlWriter(bool declaration = false);
    ~CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;

    // length -1: a zero-terminated text.
    void Append(const char* bytes, ptrdiff_t length = -1);
    void AppendEscapedWide(const char16_t* text);

    // Replaces the file with the whole output (new file, then rename). False,
    // with a line in the log ("xmlwriter", level 3), when the file cannot be
    // created or written; the output stays, so the caller may try again.
    bool Save(const char16_t* path) const;

    // All output in one buffer from malloc (the caller frees it).
    bool GetBuffer(char** buffer, size_t* size) const;
    std::string GetText() const;
    size_t GetChunkCount() const { return m_Chunks.size(); }

private:
    std::vector<std::unique_ptr<char[]>> m_Chunks;
    size_t m_Used = 0;  // bytes used in the last chunk
};

// One open element. Write all attributes first, then create children in
// document order; End (or the destructor) closes the element once. The name
// must outlive the element writer.
class CXmlElementWriter {
public:
    CXmlElementWriter(CXmlWriter& writer, const char* name);
    CXmlElementWriter(CXmlElementWriter& parent, const char* name);
    ~CXmlElementWriter();
    CXmlElementWriter(const CXmlElementWriter&) = delete;
    CXmlElementWriter& operator=(const CXmlElementWriter&) = delete;

    // name="value" and a blank; the narrow value is escaped as well (text that
    // needs no escaping, such as numbers, is written unchanged).
    void WriteAttribute(const char* name, const char* value);
    // The wide value escaped, in UTF-8.
    void WriteAttributeW(const char* name, const char16_t* value);
    void End();

private:
    void WriteStartTag();
    void CloseStartTag();

    const char* m_Name;
    bool m_HasChildren = false;
    bool m_Closed = false;
    CXmlWriter& m_Writer;
    int m_Depth = 0;
};

}  // namespace kw::core
