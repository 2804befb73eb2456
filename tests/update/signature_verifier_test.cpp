/*
 * Tests SignatureVerifier against signatures made by the minisign tool through MinisignKey, in
 * both the prehashed and legacy forms, and also tests SignatureAddress. Each parameterized case
 * signs a file of 300000 x bytes followed by launcher. It then changes the file, a signature line
 * or the key and expects Verify to refuse. Decode and Encode convert between standard base64 text
 * and bytes, so keys and signatures can be edited.
 */
#include "update/signature_verifier.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "minisign_key.h"
#include "temp_dir.h"

namespace zarn {
namespace {

using test::MinisignKey;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A buffer as long as the text always has room for the decoded bytes; it is then cut to the
// decoded length.
std::vector<unsigned char> Decode(const std::string& text) {
    std::vector<unsigned char> bytes(text.size());
    size_t length = 0;
    sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(length);
    return bytes;
}

// The encoded length counts the terminating NUL that sodium_bin2base64 writes, so one character is
// dropped afterwards.
std::string Encode(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

class SignatureVerifierTest : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter chooses the legacy signature form when true, as the suite names show.
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_FALSE(key_.PublicKey().empty()) << "minisign could not make a key";
        WriteFile(file_, std::string(300000, 'x') + "launcher");
        ASSERT_TRUE(key_.Sign(file_, GetParam()));
    }
    bool Verify(const std::string& publicKey) const {
        return SignatureVerifier(publicKey).Verify(file_, signature_);
    }
    // Lines count from 0: 0 is the untrusted comment, 1 the base64 signature, 2 the trusted
    // comment. The start is found by skipping index newlines.
    void ReplaceSignatureLine(int index, const std::string& line) const {
        std::string text = ReadFile(signature_);
        size_t start = 0;
        for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        text.replace(start, text.find('\n', start) - start, line);
        WriteFile(signature_, text);
    }
    std::string SignatureLine(int index) const {
        const std::string text = ReadFile(signature_);
        size_t start = 0;
        for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }

    TempDir dir_;
    MinisignKey key_{dir_.Path()};
    std::string file_ = dir_ / "zarn-launcher";
    std::string signature_ = file_ + ".minisig";
};

TEST_P(SignatureVerifierTest, AcceptsTheSignatureTheToolMade) {
    EXPECT_TRUE(Verify(key_.PublicKey()));
    // The key may come with blanks around it from an edited ini file.
    EXPECT_TRUE(Verify("  " + key_.PublicKey() + " "));
}

TEST_P(SignatureVerifierTest, RefusesAChangedFile) {
    WriteFile(file_, std::string(300000, 'x') + "launchez");
    EXPECT_FALSE(Verify(key_.PublicKey()));
}

TEST_P(SignatureVerifierTest, RefusesAChangedTrustedComment) {
    ReplaceSignatureLine(2, "trusted comment: timestamp:0\tfile:other");
    EXPECT_FALSE(Verify(key_.PublicKey()));
}

// In a minisign public key, bytes 2 to 9 are the key id. The forged key therefore carries this
// signature's id but a different key, and must fail on the signature check.
TEST_P(SignatureVerifierTest, RefusesAnotherPublishersKey) {
    TempDir otherDir;
    MinisignKey other(otherDir.Path());
    EXPECT_FALSE(Verify(other.PublicKey()));
    // Another key that claims this key's id still fails the signature itself.
    std::vector<unsigned char> forged = Decode(other.PublicKey());
    const std::vector<unsigned char> genuine = Decode(key_.PublicKey());
    std::copy(genuine.begin() + 2, genuine.begin() + 10, forged.begin() + 2);
    EXPECT_FALSE(Verify(Encode(forged)));
}

// Byte 20 lies in the signature bytes that follow the algorithm and key id, so one flipped bit
// must break verification.
TEST_P(SignatureVerifierTest, RefusesADamagedSignature) {
    std::vector<unsigned char> body = Decode(SignatureLine(1));
    body[20] ^= 1;
    ReplaceSignatureLine(1, Encode(body));
    EXPECT_FALSE(Verify(key_.PublicKey()));
}

// An empty key, text that is not base64 and a truncated key must all be refused.
TEST_P(SignatureVerifierTest, RefusesUnusableKeys) {
    for (const std::string& key :
         {std::string(), std::string("not base64!"), key_.PublicKey().substr(0, 20)}) {
        EXPECT_FALSE(Verify(key)) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(PrehashedAndLegacy, SignatureVerifierTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Legacy" : "Prehashed"; });

// Verify fails when either file is missing, and for signature text that is empty, cut before the
// trusted comment, made of empty lines, followed by 8000 extra newlines, or an HTML page.
TEST(SignatureVerifier, RefusesMissingAndMalformedFiles) {
    TempDir dir;
    MinisignKey key(dir.Path());
    const std::string file = dir / "patchinfo.ini";
    WriteFile(file, "[version]\n");
    ASSERT_TRUE(key.Sign(file));
    const std::string good = ReadFile(file + ".minisig");
    EXPECT_TRUE(SignatureVerifier(key.PublicKey()).Verify(file, file + ".minisig"));

    EXPECT_FALSE(SignatureVerifier(key.PublicKey()).Verify(dir / "missing", file + ".minisig"));
    EXPECT_FALSE(SignatureVerifier(key.PublicKey()).Verify(file, dir / "missing.minisig"));
    const std::string cases[] = {
        "",
        good.substr(0, good.rfind("trusted comment")),
        "untrusted comment: x\n\ntrusted comment: y\n\n",
        good + std::string(8000, '\n'),
        "<html>404 Not Found</html>\n",
    };
    for (const std::string& text : cases) {
        WriteFile(file + ".minisig", text);
        EXPECT_FALSE(SignatureVerifier(key.PublicKey()).Verify(file, file + ".minisig")) << text;
    }
}

// Every line end becomes CR LF, and Verify must still accept the signature.
TEST(SignatureVerifier, SignatureLinesMayEndWithCarriageReturns) {
    TempDir dir;
    MinisignKey key(dir.Path());
    const std::string file = dir / "patchinfo.ini";
    WriteFile(file, "[version]\n");
    ASSERT_TRUE(key.Sign(file));
    std::string text;
    for (char c : ReadFile(file + ".minisig")) {
        if (c == '\n') text += '\r';
        text += c;
    }
    WriteFile(file + ".minisig", text);
    EXPECT_TRUE(SignatureVerifier(key.PublicKey()).Verify(file, file + ".minisig"));
}

// Each comma-separated address gets .minisig appended; blanks around entries and an empty trailing
// entry are dropped.
TEST(SignatureAddress, EveryAlternativeGetsItsSignature) {
    EXPECT_EQ(SignatureAddress("http://a/zarn-launcher"), "http://a/zarn-launcher.minisig");
    EXPECT_EQ(SignatureAddress(" http://a/p.ini , http://b/p.ini,"),
              "http://a/p.ini.minisig,http://b/p.ini.minisig");
}

}  // namespace
}  // namespace zarn
