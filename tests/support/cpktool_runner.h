#pragma once

#include <string>
#include <vector>

namespace zarn::test {

// Runs the built cpktool with `arguments` and waits for it; returns its exit status
// (-1 when it could not run or did not exit normally). Its stdout and stderr go to
// `output` when given. A fixture builder for tests of any layer.
int RunCpktool(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace zarn::test
