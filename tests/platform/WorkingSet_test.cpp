/*
 * Checks that trimming the working set drops file-backed pages which can be read again from the
 * file, and leaves alone a mapping that holds changed pages. The fixture writes a temporary file
 * and maps it, the tests touch the pages to make them resident, and the kernel's own figures in
 * /proc/self/smaps show what stayed in memory before and after the trim. Contents are compared
 * only after the resident size is read, because any access brings pages back.
 */
#include "platform/WorkingSet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The page numbers 0 to 63 fit in one byte, so each page has its own fill value.
constexpr size_t kPages = 64;

// The resident kB of the mapping that starts at p, from /proc/self/smaps.
long ResidentKbAt(const void* p) {
    // A mapping's header line begins with its start address in hex and a hyphen. Keeping the
    // hyphen in the prefix rules out a longer address that merely starts with the same digits.
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(p));
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        // The Rss line follows its header, so the first one after the match belongs to this
        // mapping. The number is read after the four characters of "Rss:", and atol skips the
        // blanks and stops before the unit.
        if (line.rfind(start, 0) == 0) inside = true;
        else if (inside && line.rfind("Rss:", 0) == 0) return std::atol(line.c_str() + 4);
    }
    return -1;
}

// A file of kPages pages, each filled with its number, mapped privately.
class WorkingSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Page = size_t(sysconf(_SC_PAGESIZE));
        char path[] = "/tmp/kw_working_set_XXXXXX";
        m_Fd = mkstemp(path);
        ASSERT_GE(m_Fd, 0);
        // The name goes at once while the open descriptor keeps the file alive, so nothing is left
        // behind even if the test crashes.
        unlink(path);
        std::vector<unsigned char> bytes(kPages * m_Page);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i / m_Page);
        ASSERT_EQ(write(m_Fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void TearDown() override {
        if (m_Map) munmap(m_Map, kPages * m_Page);
        if (m_Fd >= 0) close(m_Fd);
    }
    unsigned char* Map(int protection) {
        // A private mapping shares the file's pages until one is written, and that page then
        // becomes the process's own copy. TearDown unmaps only the last mapping made, so call this
        // once per test.
        void* p = mmap(nullptr, kPages * m_Page, protection, MAP_PRIVATE, m_Fd, 0);
        m_Map = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
        return m_Map;
    }
    unsigned TouchAll() const {
        unsigned sum = 0;
        // One read per page is enough to bring it in; volatile keeps the compiler from leaving the
        // reads out. The sum is 0 + 1 + ... + 63 = 2016.
        for (size_t i = 0; i < kPages; ++i) sum += static_cast<volatile unsigned char*>(m_Map)[i * m_Page];
        return sum;
    }

    size_t m_Page = 4096;
    int m_Fd = -1;
    unsigned char* m_Map = nullptr;
};

TEST_F(WorkingSetTest, CleanReadOnlyPagesLeaveTheResidentSetAndReadTheSameAfterwards) {
    ASSERT_NE(Map(PROT_READ), nullptr);
    const unsigned sum = TouchAll();
    // Proves the pages really are resident first, or the 0 after the trim would mean nothing. With
    // pages of 4096 bytes this is 256 kB.
    ASSERT_GE(ResidentKbAt(m_Map), long(kPages * m_Page / 1024));
    const kw::platform::TrimmedMemory trimmed = kw::platform::TrimWorkingSet();
    // At least, not exactly: the trim covers the whole process, whose other file mappings may
    // count as well.
    EXPECT_GE(trimmed.fileBytes, kPages * m_Page);
    EXPECT_EQ(ResidentKbAt(m_Map), 0);
    EXPECT_EQ(TouchAll(), sum);
    for (size_t i = 0; i < kPages; ++i) ASSERT_EQ(m_Map[i * m_Page + 7], static_cast<unsigned char>(i));
}

// Relocated data: written while writable, then made read-only. Its own
// pages hold what the file does not, so the mapping is left whole.
TEST_F(WorkingSetTest, AReadOnlyMappingWithPagesOfItsOwnKeepsThem) {
    ASSERT_NE(Map(PROT_READ | PROT_WRITE), nullptr);
    TouchAll();
    // Writing turns page 3 into a private copy. If the trim dropped it, the next read would fetch
    // the file's value 3 instead of 0xAB.
    std::memset(m_Map + 3 * m_Page, 0xAB, m_Page);
    ASSERT_EQ(mprotect(m_Map, kPages * m_Page, PROT_READ), 0);
    const long before = ResidentKbAt(m_Map);
    kw::platform::TrimWorkingSet();
    EXPECT_EQ(m_Map[3 * m_Page + 100], 0xAB);
    // The resident size is unchanged, so even the 63 clean pages around the written one were kept.
    EXPECT_EQ(ResidentKbAt(m_Map), before);
}

}  // namespace
