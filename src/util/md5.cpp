/*
 * Computes MD5 digests with libcrypto for whole files, memory buffers and hexadecimal text.
 * Md5File maps the file one window after another and feeds each view to a single Md5Context, so
 * only one window is mapped at a time. Md5Context creates and initialises the digest in its
 * constructor and frees it through its deleter. Update may run any number of times before the one
 * Finish.
 */
#include "util/md5.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/file.h"
#include "platform/mapped_view.h"

namespace zarn {
namespace {

// One running digest; libcrypto's MD5 is assembly-tuned and as fast as md5sum.
class Md5Context {
  public:
    Md5Context() : context_(EVP_MD_CTX_new()) {
        if (context_ != nullptr) EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr);
    }
    void Update(const void* data, size_t length) { EVP_DigestUpdate(context_.get(), data, length); }
    void Finish(Md5Digest& digest) {
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    }

  private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

}  // namespace

bool Md5File(const std::string& path, Md5Digest& digest, uint64_t viewSize) {
    const platform::File file = platform::File::Open(path, platform::File::Mode::kRead);
    if (!file.IsOpen()) return false;
    const int64_t size = file.Size();
    if (size < 0) return false;
    const uint64_t granularity = platform::AllocationGranularity();
    // Rounds viewSize down to whole mapping units, with at least one unit: with a granularity of
    // 65536, a viewSize of 100000 gives 65536 and a viewSize of 1000 also gives 65536.
    const uint64_t window =
        viewSize < granularity ? granularity : granularity * (viewSize / granularity);
    Md5Context context;
    // An empty file maps nothing and ends with the digest of empty input; the last window is
    // shortened to what remains.
    for (uint64_t offset = 0; offset < static_cast<uint64_t>(size); offset += window) {
        const uint64_t length = std::min(window, static_cast<uint64_t>(size) - offset);
        const platform::MappedView view =
            platform::MappedView::Map(file, offset, static_cast<size_t>(length));
        if (!view.IsMapped()) return false;
        context.Update(view.Data(), view.Size());
    }
    context.Finish(digest);
    return true;
}

void Md5Buffer(const void* data, size_t length, Md5Digest& digest) {
    Md5Context context;
    context.Update(data, length);
    context.Finish(digest);
}

std::string Md5Hex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // Writes the high nibble first, so 0xA5 becomes "a5".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace zarn
