#pragma once

#include <initializer_list>
#include <string>

namespace zarn::test {

// A minisign key pair made by the minisign tool in `directory` (no password), for
// signing test files the way a publisher does.
class MinisignKey {
  public:
    explicit MinisignKey(const std::string& directory);

    // The public key's base64 text, as launcher.ini's PublisherKey holds it; empty
    // when the tool failed.
    const std::string& PublicKey() const { return publicKey_; }

    // Writes `signaturePath` (default: `file` + ".minisig"): prehashed, or the
    // legacy form over the file's bytes. False when the tool failed.
    bool Sign(const std::string& file, bool legacy = false,
              const std::string& signaturePath = {}) const;

  private:
    std::string secretKeyPath_;
    std::string publicKey_;
};

// Runs a program with arguments, waits for it and returns its exit status
// (-1 when it could not be run or did not exit normally). Output goes to /dev/null.
int RunQuietly(const std::string& program, const std::initializer_list<std::string>& arguments);

}  // namespace zarn::test
