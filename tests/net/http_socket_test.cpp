// The exchange's steps on a live connection: collecting the response header,
// and name resolution.
#include "net/http_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_http_server.h"
#include "net/http_header.h"
#include "net/http_request.h"
#include "net/key_text.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn::test {
namespace {

// Each test gets a fresh text table, temp directory, fault server and socket. `root_` must stay
// declared before `server_`, because members are built in declaration order and the server is
// given `root_.Path()`.
class HttpSocketTest : public testing::Test {
  protected:
    // Connects to the fault server and sends the request for `path`.
    bool Request(const std::string& path) {
        if (!http_.Connect("127.0.0.1", server_.Port())) return false;
        SocketClient& client = http_.Client();
        // Polls in 50 ms slices until the connect attempt ends or 5000 ms pass. `Connected()` is
        // checked afterwards because the attempt can end without a connection.
        const uint64_t deadline = platform::NowMs() + 5000;
        while (!client.ConnectEnded() && platform::NowMs() < deadline) {
            client.WaitForConnectEnd(50);
        }
        std::string request;
        // A start of 0 with allowCache 0 gives a plain GET with `Cache-Control: no-cache` and no
        // Range line, matching the first BuildRequest case in http_text_test.cpp.
        if (!client.Connected() || !BuildRequest(path, "127.0.0.1", 0, 0, request)) return false;
        return client.SendQueue()->Put(request.data(), request.size());
    }

    ScopedTextTable table_;
    TempDir root_;
    FaultHttpServer server_{root_.Path()};
    HttpSocket http_;
};

TEST_F(HttpSocketTest, AHeaderCrossing1024BytesIsCutAfterThatLineAndTheRestStaysQueued) {
    WriteFile(root_ / "f.bin", "body");
    FaultScript longHeader;
    // Numbering from 100 keeps every line the same length. `X-Filler-1NN: ` plus 50 characters is
    // 64 bytes, or 66 with CRLF, so 30 lines come to about 1980 bytes, well past 1024.
    for (int line = 0; line < 30; ++line) {
        longHeader.extraHeaders.push_back("X-Filler-" + std::to_string(100 + line) + ": " +
                                          std::string(50, 'f'));
    }
    server_.Push(longHeader);
    ASSERT_TRUE(Request("/f.bin"));
    ASSERT_TRUE(http_.WaitHeader());

    const std::string& header = http_.HeaderText();
    EXPECT_GE(header.size(), kHeaderCutOff);
    // Searching from `size() - 3` skips the CRLF that ends the last line and finds the one before
    // it. The `+ 2` then points at the last line's first byte.
    const size_t lastLineStart = header.rfind("\r\n", header.size() - 3) + 2;
    EXPECT_LT(lastLineStart, kHeaderCutOff) << "the cut comes right after the crossing line";
    EXPECT_FALSE(HeaderComplete(header));
    EXPECT_EQ(StatusCode(header), 200);

    // The next line is left for the queue's reader (it may still be arriving).
    std::vector<char> next;
    http_.Client().ReceiveQueue()->Wait(1000);
    ASSERT_TRUE(http_.Client().ReceiveQueue()->Take(next));
    EXPECT_EQ(std::string(next.begin(), next.begin() + 9), "X-Filler-");
    // After the header is skipped, `SetExpected(4)` announces the 4-byte body. The loop gathers
    // chunks until it has 4 bytes or a one-second wait yields nothing.
    ASSERT_TRUE(http_.SkipRestOfHeader());
    http_.Client().SetExpected(4);
    std::string body;
    while (body.size() < 4) {
        http_.Client().ReceiveQueue()->Wait(1000);
        if (!http_.Client().ReceiveQueue()->Take(next)) break;
        body.append(next.begin(), next.end());
    }
    EXPECT_EQ(body, "body");
}

TEST_F(HttpSocketTest, AnUnknownHostGetsTheBadHostNameBox) {
    // The scripted prompter answers Ok to exactly one question. The scope installs it for this
    // test only.
    ScriptedPrompter prompter({platform::Answer::kOk});
    platform::ScopedPrompter scope(prompter);
    // The reserved `.invalid` domain never resolves, so Connect fails at name lookup.
    EXPECT_FALSE(http_.Connect("no-such-host.invalid", 80));
    ASSERT_EQ(prompter.Questions().size(), 1u);
    EXPECT_EQ(prompter.Questions()[0].text, "The server no-such-host.invalid could not be found.");
    EXPECT_EQ(prompter.Questions()[0].caption, KeyText("Error"));
    EXPECT_EQ(prompter.Questions()[0].buttons, platform::Buttons::kOk);
    EXPECT_FALSE(http_.Client().Connected());
}

}  // namespace
}  // namespace zarn::test
