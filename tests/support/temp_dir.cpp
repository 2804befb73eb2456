/*
 * Creates a unique scratch directory, removes it on destruction, and offers whole-file read, write
 * and existence helpers.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zarn::test {

TempDir::TempDir() {
    std::string pattern = "/tmp/zarn-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable buffer ending in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // The trailing '/' lets operator/ join names by plain concatenation.
    path_ = std::string(buffer.data()) + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened gives an empty string.
    contents << in.rdbuf();
    return contents.str();
}

bool PathExists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace zarn::test
