/*
 * Gathers files in memory and lays them out as one image: header, directory sorted by name, then
 * file data. Add and AddFolder fill the list, and each name passes IsValidName and a duplicate
 * check, so Build can rely on fitting, unique names. Build goes over the same sorted order twice,
 * first fixing every offset and then writing bytes to match. Write saves that image and takes an
 * empty one as the sign that it was too large.
 */
#include "core/PackWriter.h"

#include "core/FileHelpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/ByteReader.h"
#include "core/FixedString.h"
#include "core/GamePack.h"

namespace kw::core {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

bool CPackWriter::IsValidName(std::string_view name, std::string* error) {
    std::string shown(name);
    if (name.size() > CPackFile::kMaxNameLength) {
        SetError(error, "name longer than 111 characters: " + shown);
        return false;
    }
    if (!CGamePack::IsSafePath(name)) {
        SetError(error, "name is empty, absolute or has a \"..\" component: " + shown);
        return false;
    }
    return true;
}

bool CPackWriter::Add(std::string_view name, std::string_view data, std::string* error) {
    if (!IsValidName(name, error)) return false;
    // Names are compared byte for byte, so two that differ only in case are two files. The scan is
    // linear, which makes adding many files quadratic.
    for (const File& f : m_Files)
        if (f.name == name) {
            SetError(error, "duplicate name: " + std::string(name));
            return false;
        }
    m_Files.push_back(File{std::string(name), std::string(data)});
    return true;
}

// Stops at the first failure and keeps the files added before it; a retry on the same writer needs
// Clear first, or those names are refused as duplicates.
bool CPackWriter::AddFolder(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path root(folder);
    if (!fs::is_directory(root, ec)) {
        SetError(error, "not a folder: " + folder);
        return false;
    }
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        SetError(error, "cannot list " + folder + ": " + ec.message());
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            SetError(error, "cannot list " + folder + ": " + ec.message());
            return false;
        }
        // Hidden files and folders (".keep", editor files) are not data.
        if (it->path().filename().string().starts_with(".")) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // This test follows links, so a link to a regular file is packed with its target's bytes,
        // while a linked folder is passed over.
        if (!it->is_regular_file(ec)) continue;
        // Lexical: a linked file keeps the name of its link.
        std::string name = it->path().lexically_relative(root).generic_string();
        if (name.empty() || name.starts_with("..")) {
            SetError(error, "cannot name " + it->path().string());
            return false;
        }
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) {
            SetError(error, "cannot read " + it->path().string());
            return false;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            SetError(error, "cannot read " + it->path().string());
            return false;
        }
        if (!Add(name, data, error)) return false;
    }
    return true;
}

std::string CPackWriter::Build() const {
    std::vector<const File*> sorted;
    sorted.reserve(m_Files.size());
    for (const File& f : m_Files) sorted.push_back(&f);
    // std::string compares as unsigned bytes: the reader's order.
    std::sort(sorted.begin(), sorted.end(), [](const File* a, const File* b) { return a->name < b->name; });

    // Data after the directory: each file's u32 size, then its bytes, the
    // size field 4-byte aligned.
    uint64_t pos = uint64_t(CPackFile::kHeaderSize) + uint64_t(sorted.size()) * CPackFile::kEntrySize;
    std::vector<uint32_t> offsets;
    offsets.reserve(sorted.size());
    for (const File* f : sorted) {
        // Rounds up to a multiple of 4: a pos of 61 becomes 64, the size field goes there and the
        // stored offset is 68, the first data byte.
        pos = (pos + 3) & ~uint64_t(3);
        offsets.push_back(uint32_t(pos + 4));
        pos += 4 + f->data.size();
        // Returning here also discards the offset just narrowed to 32 bits, if this file is the
        // one that crosses the limit.
        if (pos > 0xFFFFFFFFull) return {};
    }
    uint32_t total = uint32_t(pos);

    CByteWriter w;
    w.Buffer().reserve(total);
    w.WriteU32(CPackFile::kMagic);
    w.WriteU32(uint32_t(sorted.size()));
    w.WriteU32(total);
    for (size_t i = 0; i < sorted.size(); ++i) {
        CFixedStringT<CPackFile::kNameCapacity> name(sorted[i]->name);
        name.ComputeHash();
        w.WriteFixedString(name);
        w.WriteU32(uint32_t(sorted[i]->data.size()));
        w.WriteU32(offsets[i]);
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Fills the 0 to 3 bytes before the aligned size field. The subtraction relies on the
        // header and directory having taken exactly the space counted in the first pass.
        w.WriteZeros(offsets[i] - 4 - w.Size());
        w.WriteU32(uint32_t(sorted[i]->data.size()));
        w.WriteBytes(sorted[i]->data.data(), sorted[i]->data.size());
    }
    return w.Buffer();
}

bool CPackWriter::Write(const std::string& path, std::string* error) const {
    std::string image = Build();
    // Even a writer without files builds a header, so an empty image can only mean the size limit.
    if (image.empty()) {
        SetError(error, "pack larger than 4 GiB");
        return false;
    }
    AtomicWriteError failure = AtomicWriteError::None;
    if (WriteFileAtomic(path.c_str(), image, &failure)) return true;
    SetError(error, (failure == AtomicWriteError::Open ? "cannot create " : "cannot write ") + path);
    return false;
}

}  // namespace kw::core
