// Whole downloads from a real nginx on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "download_fixture.h"
#include "nginx_server.h"

namespace zarn::test {
namespace {

class NginxDownloadTest : public DownloadTest {
  protected:
    // Fails each test at once, showing nginx's error log, if the server did not start.
    void SetUp() override { ASSERT_TRUE(nginx_.Running()) << nginx_.ErrorLog(); }

    // nginx serves `serverRoot_` with `/moved` mapped to `/Patches/Patch-2.BIN`, which the
    // redirect test relies on.
    NginxServer nginx_{serverRoot_, {{"/moved", "/Patches/Patch-2.BIN"}}};
};

TEST_F(NginxDownloadTest, DownloadsResumesAndRecognisesACompleteFile) {
    // The file is 3 MiB plus 17 bytes (3145745), so no size is round.
    const std::string data = ServeFile("patch.bin", TestBytes(3 * 1024 * 1024 + 17, 21));
    const struct {
        const char* name;
        std::string local;  // what is on disk before the download; "-" for no file
    } cases[] = {
        {"full download", "-"},
        {"empty local file", ""},
        {"resume of a truncated file", data.substr(0, 1234567)},
        {"complete file", data},
    };
    // Each case starts from a removed local file, optionally writes a prefix or the whole file,
    // downloads with a fresh socket, then expects offset and total to be 3145745.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(LocalPath("patch.bin"));
        if (c.local != "-") WriteFile(LocalPath("patch.bin"), c.local);
        HttpSocket http;
        Download(http, nginx_.Url("/patch.bin"));

        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(http.offset, static_cast<int64_t>(data.size()));
        EXPECT_EQ(http.total, static_cast<int64_t>(data.size()));
        EXPECT_TRUE(Local("patch.bin") == data) << "the local file differs from the remote one";
        const std::string request = LoggedRequests().back();
        // A Range line is sent only for a non-empty local file, for example `bytes=1234567-` on
        // resume. The complete file asks from `bytes=3145745-` and still ends finished.
        const bool ranged = c.local != "-" && !c.local.empty();
        EXPECT_EQ(request.find("Range: bytes=" + std::to_string(c.local.size()) + "-") !=
                      std::string::npos,
                  ranged);
    }
}

TEST_F(NginxDownloadTest, FollowsARedirectToTheLowerCasedTarget) {
    // ParseLocation lower-cases the redirect target, so the file must sit at the lower-case path.
    // The local name is that target's last segment.
    const std::string data = ServeFile("patches/patch-2.bin", TestBytes(200000, 22));
    HttpSocket http;
    Download(http, nginx_.Url("/moved"));

    EXPECT_EQ(http.finished, 1);
    EXPECT_EQ(http.localPath, "launcher/patch-2.bin");
    EXPECT_TRUE(Local("patch-2.bin") == data);
    EXPECT_NE(LoggedRequests().back().find("GET /patches/patch-2.bin HTTP/1.1"), std::string::npos);
}

}  // namespace
}  // namespace zarn::test
