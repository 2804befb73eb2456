#pragma once

#include <string>

namespace zarn {

// Checks a minisign signature (Ed25519) of a file against a publisher's public key.
// Both signature forms are accepted: the legacy one over the file's bytes ("Ed")
// and the prehashed one over its BLAKE2b-512 digest ("ED"). The trusted comment's
// own signature must verify as well, so the comment cannot be swapped.
// Thread-safe.
class SignatureVerifier {
  public:
    // `publicKey`: the key's base64 text, as minisign prints it.
    explicit SignatureVerifier(std::string publicKey);

    // True only when the key is a valid minisign key, the signature file is well
    // formed, was made with that key, and both signatures verify.
    bool Verify(const std::string& filePath, const std::string& signaturePath) const;

  private:
    std::string publicKey_;
};

// Where a file's signature is published: beside it, each alternative address
// with ".minisig" appended.
std::string SignatureAddress(const std::string& addressList);

}  // namespace zarn
