#pragma once

#include "cpk/cpk_archive.h"
#include "tools/command.h"

namespace zarn {

// build a patch archive from two installation trees
class MakePatchCommand : public Command {
  public:
    const char* Name() const override { return "mkpatch"; }
    const char* Summary() const override {
        return "build a patch archive from two installation trees";
    }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;

  private:
    // Each returns an empty text on success, else why it failed.
    std::string AddFileChange(const std::string& oldRoot, const std::string& newRoot,
                              const std::string& file, CpkArchive& patch);
    std::string AddArchiveChanges(const std::string& oldRoot, const std::string& newRoot,
                                  const std::string& file, CpkArchive& patch);
};

}  // namespace zarn
