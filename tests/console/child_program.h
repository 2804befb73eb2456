#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::test {

// A program a test runs: its standard output and error go to files, its
// environment is ours with some variables replaced, and it is waited for with a
// time-out. A child still running at destruction is killed and reaped.
class ChildProgram {
  public:
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& outputPath, const std::string& errorPath,
                 const std::vector<std::string>& environment = {});
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // The exit status; 128 + the signal when a signal ended it; -1 after `timeoutMs`.
    int Wait(uint64_t timeoutMs = 120000);

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace zarn::test
