/*
 * Asks stat about the path; any stat failure gives false.
 */
#include "util/file_exists.h"

#include <sys/stat.h>

namespace zarn {

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace zarn
