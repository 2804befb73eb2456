/*
 * Verifies minisign-format detached signatures with libsodium's Ed25519. The configured public key
 * decodes to "Ed", an 8-byte key id and a 32-byte key. The four-line signature file decodes to the
 * algorithm, a key id, a signature over the file or its BLAKE2b-512 digest, a trusted comment, and
 * a global signature over the signature and that comment. Verify requires the key ids to match and
 * both signatures to check out. SignatureAddress builds the ".minisig" addresses the signatures
 * are fetched from.
 */
#include "update/signature_verifier.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/split_comma_list.h"
#include "platform/file.h"
#include "platform/file_contents.h"

namespace zarn {
namespace {

constexpr size_t kAlgorithmBytes = 2;
constexpr size_t kKeyIdBytes = 8;
constexpr size_t kMaxSignatureFileBytes = 4096;  // four short lines
constexpr size_t kReadChunkBytes = 1 << 20;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

using KeyId = std::array<unsigned char, kKeyIdBytes>;

struct PublicKey {
    KeyId id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    bool prehashed = false;
    KeyId keyId{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trustedComment;
    std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
};

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The input length is always enough room for the decoded bytes, which resize trims afterwards.
    std::vector<unsigned char> bytes(text.size());
    size_t length = 0;
    // No characters are ignored, so embedded blanks or line ends make decoding fail; the original
    // alphabet with padding is expected.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<PublicKey> ParsePublicKey(std::string_view text) {
    const auto bytes = DecodeBase64(TrimBlanks(text));
    // 2 + 8 + 32 = 42 bytes, starting with "Ed".
    if (!bytes || bytes->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
        std::memcmp(bytes->data(), "Ed", kAlgorithmBytes) != 0) {
        return std::nullopt;
    }
    PublicKey key;
    std::memcpy(key.id.data(), bytes->data() + kAlgorithmBytes, kKeyIdBytes);
    std::memcpy(key.key.data(), bytes->data() + kAlgorithmBytes + kKeyIdBytes, key.key.size());
    return key;
}

// The four lines of a signature file, without their line ends.
std::optional<std::array<std::string_view, 4>> SplitSignatureLines(std::string_view text) {
    std::array<std::string_view, 4> lines;
    for (std::string_view& line : lines) {
        const size_t end = text.find('\n');
        // Fewer than four lines is refused, and a missing last line end is accepted: "a\nb\nc\nd"
        // splits, "a\nb\nc\n" does not. Lines after the fourth are ignored.
        if (end == std::string_view::npos && text.empty()) return std::nullopt;
        line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

std::optional<Signature> ParseSignature(std::string_view text) {
    const auto lines = SplitSignatureLines(text);
    if (!lines || !(*lines)[0].starts_with(kUntrustedPrefix) ||
        !(*lines)[2].starts_with(kTrustedPrefix)) {
        return std::nullopt;
    }
    const auto body = DecodeBase64((*lines)[1]);
    const auto global = DecodeBase64((*lines)[3]);
    // The body must be 2 + 8 + 64 = 74 bytes, and the global signature 64.
    if (!body || body->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES) {
        return std::nullopt;
    }
    Signature signature;
    const std::string_view algorithm(reinterpret_cast<const char*>(body->data()), kAlgorithmBytes);
    if (algorithm != "Ed" && algorithm != "ED") return std::nullopt;
    // "Ed" signs the file's bytes themselves; "ED" signs their BLAKE2b-512 digest.
    signature.prehashed = algorithm == "ED";
    std::memcpy(signature.keyId.data(), body->data() + kAlgorithmBytes, kKeyIdBytes);
    std::memcpy(signature.signature.data(), body->data() + kAlgorithmBytes + kKeyIdBytes,
                crypto_sign_BYTES);
    // The comment is kept exactly as signed, without trimming, since the global signature covers
    // these bytes.
    signature.trustedComment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
    std::memcpy(signature.globalSignature.data(), global->data(), crypto_sign_BYTES);
    return signature;
}

// The file comes from the server: anything larger than a signature is refused
// before it is read.
std::optional<std::string> ReadSignatureFile(const std::string& path) {
    const platform::File file = platform::File::Open(path, platform::File::Mode::kRead);
    const int64_t size = file.IsOpen() ? file.Size() : -1;
    // A missing, unreadable or oversized file yields no text.
    if (size < 0 || size > int64_t{kMaxSignatureFileBytes}) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.ReadFullyAt(text.data(), text.size(), 0)) return std::nullopt;
    return text;
}

// The BLAKE2b-512 digest a prehashed signature covers, read in chunks so a large
// program never has to fit in memory at once.
std::optional<std::array<unsigned char, crypto_generichash_BYTES_MAX>> DigestFile(
    const std::string& path) {
    const platform::File file = platform::File::Open(path, platform::File::Mode::kRead);
    if (!file.IsOpen()) return std::nullopt;
    crypto_generichash_state state;
    // Unkeyed, with the 64-byte maximum output that prehashed signatures use.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> chunk(kReadChunkBytes);
    for (uint64_t offset = 0;;) {
        const int64_t got = file.ReadAt(chunk.data(), chunk.size(), offset);
        if (got < 0) return std::nullopt;
        // A zero-byte read marks the end of the file.
        if (got == 0) break;
        crypto_generichash_update(&state, chunk.data(), static_cast<size_t>(got));
        offset += static_cast<uint64_t>(got);
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

bool VerifyFileSignature(const Signature& signature, const PublicKey& key,
                         const std::string& path) {
    if (signature.prehashed) {
        const auto digest = DigestFile(path);
        return digest && crypto_sign_verify_detached(signature.signature.data(), digest->data(),
                                                     digest->size(), key.key.data()) == 0;
    }
    // Unhashed signatures need the whole file in memory.
    std::string contents;
    if (!platform::ReadFileContents(path, contents)) return false;
    return crypto_sign_verify_detached(signature.signature.data(),
                                       reinterpret_cast<const unsigned char*>(contents.data()),
                                       contents.size(), key.key.data()) == 0;
}

// The trusted comment is signed together with the file's signature.
bool VerifyTrustedComment(const Signature& signature, const PublicKey& key) {
    // The message is the 64-byte file signature followed by the trusted comment's bytes.
    std::vector<unsigned char> message(signature.signature.begin(), signature.signature.end());
    message.insert(message.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    return crypto_sign_verify_detached(signature.globalSignature.data(), message.data(),
                                       message.size(), key.key.data()) == 0;
}

}  // namespace

SignatureVerifier::SignatureVerifier(std::string publicKey) : publicKey_(std::move(publicKey)) {}

bool SignatureVerifier::Verify(const std::string& filePath,
                               const std::string& signaturePath) const {
    // sodium_init returns 1 when already initialised, so only a negative result stops here.
    if (sodium_init() < 0) return false;
    const auto key = ParsePublicKey(publicKey_);
    if (!key) return false;
    const auto text = ReadSignatureFile(signaturePath);
    if (!text) return false;
    const auto signature = ParseSignature(*text);
    // The key id is compared before any signature is checked, and && stops at the first failure.
    return signature && signature->keyId == key->id &&
           VerifyFileSignature(*signature, *key, filePath) &&
           VerifyTrustedComment(*signature, *key);
}

std::string SignatureAddress(const std::string& addressList) {
    std::string result;
    for (const std::string& address : SplitCommaList(addressList)) {
        // Empty entries are dropped: "a,,b" gives "a.minisig,b.minisig".
        if (address.empty()) continue;
        if (!result.empty()) result += ',';
        result += address + ".minisig";
    }
    return result;
}

}  // namespace zarn
