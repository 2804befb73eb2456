/*
 * Gives tests a FILE* backed by open_memstream, so that text written to it can be read back as a
 * string.
 */
#pragma once

#include <cstdio>
#include <string>

namespace zarn::test {

// A FILE* whose contents the test can read back.
class CapturedOutput {
  public:
    CapturedOutput() : file_(::open_memstream(&buffer_, &size_)) {}
    ~CapturedOutput() {
        std::fclose(file_);
        std::free(buffer_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::FILE* File() const { return file_; }
    // The flush updates buffer_ and size_, which open_memstream sets only on flush or close.
    std::string Text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

  private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace zarn::test
