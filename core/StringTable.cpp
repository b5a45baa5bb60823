/*
 * Serves numbered UTF-16 texts from one block of memory: a header, a table of ids and offsets,
 * then the zero-terminated texts. Load takes a compiled file in that layout or builds the same
 * layout from XML, so both sources pass the checks of IndexBlob and are taken in by Adopt. Find
 * searches the index, which must be sorted by id, and Get returns a pointer straight into the
 * block, valid until Free or the next successful load. Expand puts texts in place of $number
 * references, and LocalizedText keeps such a result beside its source.
 */
#include "core/StringTable.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/BlockPool.h"
#include "core/ByteReader.h"
#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Keyword.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/WideFormat.h"
#include "core/XmlParser.h"

namespace kw::core {

static_assert(std::endian::native == std::endian::little, "texts are used in place as UTF-16LE");

namespace {

constexpr const char* kLog = "StringTable";
constexpr const char* kBindumpPath = "properties/strings.bindump";
constexpr const char* kUtf16Path = "properties/strings.xml.bin_utf16le";
constexpr const char* kXmlPath = "properties/strings.xml";

// A text of the XML source: in the loader's pool, or on its own when it
// cannot fit a pool block.
struct TextRef {
    // The texts stay in the collector's memory, so a TextRef must not outlive its XmlCollector.
    int32_t id;
    const char16_t* text;
    uint32_t length;  // units, without the terminator
};

struct XmlCollector {
    // The id waiting for its text; -1 means none, so a text whose id is -1 is not collected.
    int32_t pending = -1;
    BlockPool pool{StringTable::kXmlPoolBlock};
    std::vector<std::unique_ptr<char16_t[]>> large;
    std::vector<TextRef> texts;
};

int32_t ParseId(const XmlSlice* value) {
    // The copy gives strtol the terminator it needs. Text that does not start with a number reads
    // as 0, and "12abc" as 12.
    std::string digits(value->data, value->length);
    errno = 0;
    long v = std::strtol(digits.c_str(), nullptr, 10);
    // Where long has 64 bits, larger values are clamped instead of cut: 99999999999 becomes
    // INT32_MAX.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void OnAttribute(void* user, XmlParseFrame*, int, const XmlSlice* name, const XmlSlice* value, bool) {
    // The whole name, in any case.
    if (IsKeyword({name->data, name->length}, "id"))
        static_cast<XmlCollector*>(user)->pending = ParseId(value);
}

void OnText(void* user, XmlParseFrame* frames, int depth, bool) {
    auto* c = static_cast<XmlCollector*>(user);
    // A text counts only if an id attribute came since the last collected text; of several ids in
    // a row, the latest is used.
    if (c->pending == -1) return;
    const XmlParseFrame& f = frames[depth];
    std::u16string wide = Utf8ToWide(std::string_view(f.text ? f.text : "", f.text ? f.textLength : 0));
    // Includes the terminator, which c_str() supplies to the copy below.
    size_t bytes = (wide.size() + 1) * sizeof(char16_t);
    auto* dst = static_cast<char16_t*>(c->pool.Alloc(bytes, alignof(char16_t)));
    if (!dst) {
        c->large.push_back(std::make_unique<char16_t[]>(wide.size() + 1));
        dst = c->large.back().get();
    }
    std::memcpy(dst, wide.c_str(), bytes);
    c->texts.push_back(TextRef{c->pending, dst, static_cast<uint32_t>(wide.size())});
    // Uses the id up, so further text before the next id is ignored.
    c->pending = -1;
}

bool CollectXml(const char* text, size_t length, XmlCollector& c) {
    size_t at = 0;
    XmlParseStatus status =
        SaxParseXmlStatus(text, length, &c, nullptr, OnAttribute, nullptr, nullptr, OnText, &at);
    if (status == XmlParseStatus::Ok) return true;
    CLog::Instance().Print(kLog, kLogError, "%s: %s at byte %zu", kXmlPath, XmlParseStatusText(status), at);
    // Only a missing prolog counts as failure. After another error, the texts collected up to that
    // point are kept and used.
    return status != XmlParseStatus::NoProlog;
}

// Lays the texts out as IndexBlob expects them. The sort is stable, so texts with the same id keep
// their document order. Returns an empty string when the result would not fit 32-bit offsets.
std::string BuildFromRefs(std::vector<TextRef> refs, uint32_t magic) {
    std::stable_sort(refs.begin(), refs.end(), [](const TextRef& a, const TextRef& b) { return a.id < b.id; });
    CByteWriter w;
    w.WriteU32(magic);
    w.WriteU32(static_cast<uint32_t>(refs.size()));
    // The texts follow the 8-byte header and 8 bytes per entry. With "Hi" and "Yes", the first
    // starts at 24, takes 3 units or 6 bytes, and the second starts at 30; the whole ends at 38.
    uint64_t offset = 8 + uint64_t(refs.size()) * 8;
    for (const TextRef& r : refs) {
        w.WriteI32(r.id);
        w.WriteU32(static_cast<uint32_t>(offset));
        offset += (uint64_t(r.length) + 1) * 2;
    }
    // Offsets past 32 bits have been cut in the table by now, so the whole buffer is dropped.
    if (offset > 0xFFFFFFFFull) return {};
    for (const TextRef& r : refs) {
        w.WriteUtf16(std::u16string_view(r.text, r.length));
        w.WriteU16(0);
    }
    return w.Buffer();
}

bool WriteWhole(const char16_t* path, const std::string& bytes) {
    return WriteFileAtomic(path, std::string_view(bytes));
}

}  // namespace

StringTable& StringTable::Instance() {
    static StringTable* table = new StringTable();
    return *table;
}

StringTable::StringTable() = default;

StringTable::~StringTable() { Free(); }

// Checks the whole layout before anything is used, so that Get needs no bounds test. On refusal
// the index is left empty and problem, if given, names the reason.
bool StringTable::IndexBlob(const uint8_t* data, size_t size, uint32_t magic, std::vector<IndexEntry>& index,
                            std::string* problem) {
    index.clear();
    auto refuse = [&](const char* why) {
        if (problem) *problem = why;
        index.clear();
        return false;
    };
    CByteReader r(data, size);
    uint32_t stored = r.ReadU32();
    uint32_t count = r.ReadU32();
    if (!r.Ok()) return refuse("too short for the header");
    if (stored != magic) return refuse("wrong magic");
    // Computed in 64 bits, since a large count would wrap in 32 and pass the size test.
    uint64_t textsStart = 8 + uint64_t(count) * 8;
    if (textsStart > size) return refuse("count does not fit the file");

    // Positions of the zero units of the text area, to find each text's end.
    std::vector<uint32_t> zeros;
    CByteReader texts = r.Sub(textsStart, size - textsStart);
    for (uint32_t at = uint32_t(textsStart); texts.Remaining() >= 2; at += 2)
        if (texts.ReadU16() == 0) zeros.push_back(at);

    index.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = r.ReadI32();
        uint32_t offset = r.ReadU32();
        if (!r.Ok()) return refuse("truncated entry table");
        // Offsets count from the start of the block, not of the texts. They must be even because
        // the texts are read in place as 16-bit units.
        if (offset < textsStart || offset >= size || (offset & 1)) return refuse("text offset outside the texts");
        // The positions are in rising order, so this finds the first zero at or after the text's
        // start. Without one, a reader would run off the end of the block.
        if (std::lower_bound(zeros.begin(), zeros.end(), offset) == zeros.end())
            return refuse("text without terminator");
        // Equal ids pass; a falling one is refused, since the binary search in Find relies on the
        // order.
        if (!index.empty() && id < index.back().id) return refuse("ids out of order");
        index.push_back(IndexEntry{id, offset});
    }
    return true;
}

bool StringTable::IsValidBlob(const uint8_t* data, size_t size, uint32_t magic) {
    std::vector<IndexEntry> index;
    return IndexBlob(data, size, magic, index, nullptr);
}

// Takes charge of data when a layer is given: the buffer goes back to it on refusal, after
// copying, or later in Free. Without a layer the bytes are copied and the caller keeps its own.
bool StringTable::Adopt(const uint8_t* data, size_t size, uint32_t magic, CGamePack* layer, const char* name) {
    std::vector<IndexEntry> index;
    std::string problem;
    if (size > 0xFFFFFFFFu || !IndexBlob(data, size, magic, index, &problem)) {
        CLog::Instance().Print(kLog, kLogError, "%s refused: %s", name, problem.empty() ? "too large" : problem.c_str());
        if (layer) layer->FreeFile(data);
        return false;
    }
    // Done only after the checks, so a refused block leaves the current table in use.
    Free();
    m_Index = std::move(index);
    m_BlobSize = static_cast<uint32_t>(size);
    // Used in place only when it comes from a layer and is aligned; m_Layer then remembers where
    // to return it.
    if (layer && reinterpret_cast<uintptr_t>(data) % alignof(char16_t) == 0) {
        m_Blob = data;
        m_Owned = false;
        m_Layer = layer;
        return true;
    }
    // Texts are handed out in place, so a misaligned buffer is copied.
    m_OwnedBlob = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(m_OwnedBlob.get(), data, size);
    if (layer) layer->FreeFile(data);
    m_Blob = m_OwnedBlob.get();
    m_Owned = true;
    return true;
}

bool StringTable::LoadBlob(const void* data, size_t size, uint32_t magic) {
    if (!data) return false;
    return Adopt(static_cast<const uint8_t*>(data), size, magic, nullptr, "string blob");
}

bool StringTable::LoadXml(const char* text, size_t length) {
    XmlCollector c;
    if (!text || !CollectXml(text, length, c)) return false;
    // Only the list of references is moved out. The characters stay in c, which lives until the
    // block has been built.
    std::string blob = BuildFromRefs(std::move(c.texts), kMagicUtf16);
    return !blob.empty() && LoadBlob(blob.data(), blob.size(), kMagicUtf16);
}

bool StringTable::Load() { return Load(CGamePack::Instance()); }

bool StringTable::Load(CGamePack& layer) {
    // The old table goes first, so a failed Load leaves no texts, unlike LoadXml and LoadBlob,
    // which keep the old ones.
    Free();
    // A localized XML source beats a compiled file of the plain name.
    bool preferXml = layer.LocalizedFileExists(kXmlPath) && !layer.LocalizedFileExists(kBindumpPath) &&
                     !layer.LocalizedFileExists(kUtf16Path);
    bool corrupt = false;
    if (!preferXml) {
        uint32_t size = 0;
        // The second compiled file is tried only when the first cannot be loaded. If the first
        // loads but is refused, the XML source is next.
        if (const uint8_t* data = layer.LoadFile(kBindumpPath, &size)) {
            if (Adopt(data, size, kMagicBindump, &layer, kBindumpPath)) return true;
            corrupt = true;
        } else if (const uint8_t* data16 = layer.LoadFile(kUtf16Path, &size)) {
            if (Adopt(data16, size, kMagicUtf16, &layer, kUtf16Path)) return true;
            corrupt = true;
        }
    }
    if (corrupt) ShowMessageBox("Error", "strings.bindump is corrupted or contains wrong encoding.");

    uint32_t size = 0;
    const uint8_t* xml = layer.LoadFile(kXmlPath, &size);
    if (!xml) {
        CLog::Instance().Print(kLog, kLogError, "Failed to load StringTable data");
        return false;
    }
    XmlCollector c;
    bool parsed = CollectXml(reinterpret_cast<const char*>(xml), size, c);
    // The collected texts are copies, so the file can go back before they are used, and does so
    // whether or not parsing succeeded.
    layer.FreeFile(xml);
    if (!parsed) {
        CLog::Instance().Print(kLog, kLogError, "Failed to load StringTable data");
        return false;
    }
    std::string blob = BuildFromRefs(std::move(c.texts), kMagicUtf16);
    return !blob.empty() && LoadBlob(blob.data(), blob.size(), kMagicUtf16);
}

void StringTable::Free() {
    // Only a block used in place belongs to the layer; a copied one is deleted by the reset below.
    // Calling Free again does nothing more.
    if (m_Blob && !m_Owned && m_Layer) m_Layer->FreeFile(m_Blob);
    m_OwnedBlob.reset();
    m_Blob = nullptr;
    m_BlobSize = 0;
    m_Owned = false;
    m_Layer = nullptr;
    m_Index.clear();
}

// Binary search that returns a position in m_Index, or -1. Among equal ids it returns the one it
// hits first, which need not be the first in order: for 3, 7, 7, 7, 9, looking up 7 gives position
// 2.
int StringTable::Find(int32_t id) const {
    int64_t n = int64_t(m_Index.size());
    if (n == 0) return -1;
    int64_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        int32_t at = m_Index[mid].id;
        if (at == id) return int(mid);
        if (id < at)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (lo < n && m_Index[lo].id == id) return int(lo);
    return -1;
}

const char16_t* StringTable::Get(int32_t id) const {
    int i = Find(id);
    if (i >= 0) return reinterpret_cast<const char16_t*>(m_Blob + m_Index[i].offset);
    // One buffer for all missing ids: the next miss overwrites the message, so a caller that keeps
    // it must copy it.
    static char16_t missing[kMissingCapacity];
    FormatWide(missing, kMissingCapacity, u"! string %i is not found !", id);
    return missing;
}

// Replaces $ and the digits after it with the text of that id: "$12 gold" becomes text 12 followed
// by " gold". "$$" gives one "$", and a "$" before anything else stays. It is a single pass, so
// references inside an inserted text are not expanded.
std::u16string StringTable::Expand(std::u16string_view text) const {
    std::u16string out;
    out.reserve(text.size());
    bool inReference = false;
    uint32_t number = 0;  // wraps like the 32-bit id it becomes
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (inReference) {
            if (c >= u'0' && c <= u'9') {
                number = number * 10u + uint32_t(c - u'0');
                continue;
            }
            // The first character that is not a digit ends the number and is then handled below as
            // usual, so "$12$13" gives both texts.
            out += Get(static_cast<int32_t>(number));
            inReference = false;
        }
        if (c == u'$') {
            if (i + 1 < text.size() && text[i + 1] == u'$') {
                out += u'$';
                ++i;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
                inReference = true;
                number = 0;
                continue;
            }
            out += c;
            continue;
        }
        out += c;
    }
    // A reference at the very end has no following character to close it.
    if (inReference) out += Get(static_cast<int32_t>(number));
    return out;
}

std::u16string StringTable::ExpandNarrow(std::string_view text) const { return Expand(AnsiToWide(text)); }

std::u16string StringTable::ExpandNarrow(const char* text) const {
    return text ? ExpandNarrow(std::string_view(text)) : std::u16string();
}

// Writes the current block unchanged, with the magic it was loaded with, then a copy with 32-bit
// units. False when nothing is loaded or a write fails; the first file stays if only the second
// fails.
bool StringTable::DumpBinary() const {
    if (!m_Blob) return false;
    std::string utf16(reinterpret_cast<const char*>(m_Blob), m_BlobSize);
    if (!WriteWhole(u"strings.xml.bin_utf16le", utf16)) return false;

    uint32_t textsStart = 8 + uint32_t(m_Index.size()) * 8;
    CByteWriter w;
    w.WriteU32(kMagicUtf32);
    w.WriteU32(uint32_t(m_Index.size()));
    for (const IndexEntry& e : m_Index) {
        w.WriteI32(e.id);
        // Units double in size while the table does not, so only the distance from the start of
        // the texts doubles: with texts at 24, offset 30 becomes 36.
        w.WriteU32(textsStart + 2 * (e.offset - textsStart));
    }
    CByteReader r(m_Blob, m_BlobSize);
    r.Seek(textsStart);
    while (r.Remaining() >= 2) w.WriteU32(r.ReadU16());
    return WriteWhole(u"strings.xml.bin_utf32le", w.Buffer());
}

// The references point into records, which is taken by value and so lives until the block is
// built.
std::string StringTable::BuildBlob(std::vector<Record> records, uint32_t magic) {
    std::vector<TextRef> refs;
    refs.reserve(records.size());
    for (const Record& r : records) refs.push_back(TextRef{r.id, r.text.c_str(), uint32_t(r.text.size())});
    return BuildFromRefs(std::move(refs), magic);
}

bool StringTable::ParseXml(const char* text, size_t length, std::vector<Record>& out) {
    out.clear();
    XmlCollector c;
    bool ok = text && CollectXml(text, length, c);
    // Copies each text, as the collector's memory ends with this call. Records come in document
    // order, not sorted by id.
    for (const TextRef& r : c.texts) out.push_back(Record{r.id, std::u16string(r.text, r.length)});
    return ok;
}

// ------------------------------------------------------------ LocalizedText

LocalizedText::LocalizedText(std::u16string_view source)
    : m_Source(source), m_Expanded(StringTable::Instance().Expand(source)) {}

LocalizedText::LocalizedText(const char16_t* source) : LocalizedText(std::u16string_view(source ? source : u"")) {}

void LocalizedText::SetText(std::u16string_view source) {
    m_Source.assign(source);
    m_Expanded = StringTable::Instance().Expand(m_Source);
}

// The expansion is a stored copy, so it shows newly loaded texts only after this call or SetText.
void LocalizedText::Refresh() { m_Expanded = StringTable::Instance().Expand(m_Source); }

// Expands the other text too, so a reference equals the words it stands for. The stored side may
// date from an earlier table if Refresh was not called.
bool LocalizedText::operator==(std::u16string_view text) const {
    return m_Expanded == StringTable::Instance().Expand(text);
}

}  // namespace kw::core
