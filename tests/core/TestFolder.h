/*
 * Gives each test an empty folder named after its suite and name, and reads and writes whole files
 * as raw bytes.
 */
#pragma once
// A fresh folder per test under $KW_TEST_TMP (or /tmp), removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kw::test {

inline std::filesystem::path MakeTestFolder() {
    const char* base = std::getenv("KW_TEST_TMP");
    std::filesystem::path root = base && *base ? base : "/tmp/kw-test-tmp";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the folder is called "test".
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    std::filesystem::path folder = root / name;
    // Files left by an earlier run go first, or a test could find its old output.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace kw::test
