// The socket client against a scripted loopback peer: line mode, counted mode,
// the rate window, drops and failed connects.
#include "net/socket_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "closed_port.h"
#include "loopback_peer.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "scripted_prompter.h"

namespace zarn {
namespace {

using test::LoopbackPeer;

// Only these three waits are shortened so the tests run quickly; every other NetTimings field
// keeps its default.
NetTimings QuickTimings() {
    NetTimings timings;
    timings.socketWaitMs = 20;
    timings.eventWaitMs = 20;
    timings.connectWaits = 50;
    return timings;
}

class SocketClientTest : public testing::Test {
  protected:
    // The loop polls in 50 ms slices until the attempt has ended or 5 s pass. The result is
    // whether the client is connected at that moment, so a peer that has already hung up can give
    // false.
    bool ConnectTo(uint16_t port) {
        client_.Start("127.0.0.1", port);
        const uint64_t deadline = platform::NowMs() + 5000;
        while (!client_.ConnectEnded() && platform::NowMs() < deadline) {
            client_.WaitForConnectEnd(50);
        }
        return client_.Connected();
    }

    // The next block, waiting at most 5 s; empty when none came.
    std::string NextBlock() {
        std::vector<char> block;
        const uint64_t deadline = platform::NowMs() + 5000;
        // The deadline is checked only between waits, so the loop can run past 5 s by up to one 50
        // ms wait.
        while (!client_.ReceiveQueue()->Take(block) && platform::NowMs() < deadline) {
            client_.ReceiveQueue()->Wait(50);
        }
        return std::string(block.begin(), block.end());
    }

    // Waits until the connection has dropped; false after 5 s.
    bool WaitForDrop() {
        const uint64_t deadline = platform::NowMs() + 5000;
        while (client_.Connected() && platform::NowMs() < deadline) platform::SleepMs(5);
        return !client_.Connected();
    }

    // timings_ is declared before client_, so it is initialised first and the client is built from
    // it. A test that changes timings_ must build its own client, because client_ already exists
    // by then.
    NetTimings timings_ = QuickTimings();
    SocketClient client_{timings_};
};

// The status line arrives split across two sends 60 ms apart, and the headers arrive bundled. The
// expectations show that each block is one complete CRLF-terminated line whatever the send
// boundaries, including the final empty line.
TEST_F(SocketClientTest, QueuesOneBlockPerLineHoweverItArrives) {
    LoopbackPeer peer([](int fd) {
        LoopbackPeer::Send(fd, "HTTP/1.1 2");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        LoopbackPeer::Send(fd, "00 OK\r\nA: 1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        LoopbackPeer::Send(fd, "B: 2\r\n\r\n");
        LoopbackPeer::DrainUntilClosed(fd);
    });
    ASSERT_TRUE(ConnectTo(peer.Port()));
    EXPECT_EQ(NextBlock(), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(NextBlock(), "A: 1\r\n");
    EXPECT_EQ(NextBlock(), "B: 2\r\n");
    EXPECT_EQ(NextBlock(), "\r\n");
    client_.Close();
}

TEST_F(SocketClientTest, LeavesWhatFollowsTheEmptyLineForCountedMode) {
    // The body is two full receive buffers plus one byte. Since no block may exceed
    // kReceiveBufferSize, counted mode needs at least three blocks for it. The text sent after the
    // body checks that the client stops at exactly the requested count.
    const std::string body(2 * SocketClient::kReceiveBufferSize + 1, 'b');
    LoopbackPeer peer([&](int fd) {
        LoopbackPeer::Send(fd, "line\r\n\r\n" + body + "rest that is never asked for");
        LoopbackPeer::DrainUntilClosed(fd);
    });
    ASSERT_TRUE(ConnectTo(peer.Port()));
    EXPECT_EQ(NextBlock(), "line\r\n");
    EXPECT_EQ(NextBlock(), "\r\n");
    // Counted mode for nothing reads nothing; the body waits in the socket.
    client_.SetExpected(0);
    // The 50 ms pause gives the client time to act on SetExpected(0) before the queue is checked.
    platform::SleepMs(50);
    EXPECT_EQ(client_.ReceiveQueue()->Count(), 0u);

    client_.SetExpected(static_cast<int64_t>(body.size()));
    std::string received;
    int blocks = 0;
    // Blocks are collected until the whole body is in. An empty block means the 5 s wait ran out
    // and ends the test.
    while (received.size() < body.size()) {
        const std::string block = NextBlock();
        ASSERT_FALSE(block.empty()) << "after " << received.size() << " bytes";
        EXPECT_LE(block.size(), SocketClient::kReceiveBufferSize);
        received += block;
        ++blocks;
    }
    EXPECT_EQ(received, body);
    EXPECT_GE(blocks, 3);
    // Even though the peer sent more text, nothing beyond body.size() bytes is queued, and the
    // connection stays up.
    platform::SleepMs(50);
    EXPECT_EQ(client_.ReceiveQueue()->Count(), 0u);
    EXPECT_TRUE(client_.Connected());
    client_.Close();
}

TEST_F(SocketClientTest, KeepsQueuedBlocksAfterThePeerClosesButNotAnUnfinishedLine) {
    // The peer sends two whole lines and a tail without CRLF, then its function returns without
    // draining, so the drop can come before the client has read anything.
    LoopbackPeer peer([](int fd) { LoopbackPeer::Send(fd, "one\r\ntwo\r\nunfinished"); });
    ConnectTo(peer.Port());  // may have dropped again already
    ASSERT_TRUE(client_.ConnectEnded());
    // After the drop, lines completed before it can still be taken. The unterminated tail is never
    // queued as a block.
    ASSERT_TRUE(WaitForDrop());
    EXPECT_EQ(NextBlock(), "one\r\n");
    EXPECT_EQ(NextBlock(), "two\r\n");
    std::vector<char> block;
    EXPECT_FALSE(client_.ReceiveQueue()->Take(block));
}

TEST_F(SocketClientTest, SendsWhatIsPutIntoTheSendQueue) {
    // heard is filled on the peer's side and compared only after the inner scope has destroyed the
    // peer object.
    std::string heard;
    {
        LoopbackPeer peer([&](int fd) {
            char buffer[256];
            // The loop stops at 11 bytes, the total of the two Put calls (6 + 5), or on error or
            // end of stream.
            while (heard.size() < 11) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                heard.append(buffer, static_cast<size_t>(got));
            }
        });
        ASSERT_TRUE(ConnectTo(peer.Port()));
        client_.SendQueue()->Put("hello ", 6);
        client_.SendQueue()->Put("world", 5);
        EXPECT_TRUE(WaitForDrop());  // the peer hangs up once it has heard both
        client_.Close();
    }
    EXPECT_EQ(heard, "hello world");
}

TEST_F(SocketClientTest, MeasuresTheRateOverCompleteWindows) {
    // This test builds its own client because rateWindowMs has to be set before construction, and
    // client_ was already built from the old timings_.
    timings_.rateWindowMs = 300;
    SocketClient client(timings_);
    LoopbackPeer peer([](int fd) {
        // Two bytes of empty line plus 1000 body bytes make 1002. That expected rate is the raw
        // byte count of one 300 ms window, not scaled to a second, and it includes the bytes read
        // in line mode.
        LoopbackPeer::Send(fd, "\r\n" + std::string(1000, 'x'));
        LoopbackPeer::DrainUntilClosed(fd);
    });
    client.Start("127.0.0.1", peer.Port());
    while (!client.ConnectEnded()) client.WaitForConnectEnd(50);
    ASSERT_TRUE(client.Connected());
    std::vector<char> emptyLine;
    while (!client.ReceiveQueue()->Take(emptyLine)) client.ReceiveQueue()->Wait(50);
    // The rate still reads 0 although two bytes have arrived, because no window has completed yet.
    EXPECT_EQ(client.ReceiveRate(), 0u);
    client.SetExpected(1000);

    const uint64_t deadline = platform::NowMs() + 5000;
    while (client.ReceiveRate() == 0 && platform::NowMs() < deadline) platform::SleepMs(5);
    EXPECT_EQ(client.ReceiveRate(), 1002u);
    while (client.ReceiveRate() != 0 && platform::NowMs() < deadline) platform::SleepMs(5);
    EXPECT_EQ(client.ReceiveRate(), 0u) << "a window without bytes";
}

TEST_F(SocketClientTest, ARefusedConnectionNeverCountsAsConnected) {
    test::ClosedPort closed;
    // ClosedPort refuses at once, so the attempt ends without ever connecting.
    EXPECT_FALSE(ConnectTo(closed.Port()));
    EXPECT_TRUE(client_.ConnectEnded());
}

TEST_F(SocketClientTest, ReportsAnAddressThatIsNoDottedQuad) {
    // The one scripted answer covers exactly one question. The test checks that the client asks
    // one question and that it names the bad address.
    test::ScriptedPrompter prompter({platform::Answer::kYes});
    platform::ScopedPrompter scope(prompter);
    client_.Start("not.an.address", 80);
    while (!client_.ConnectEnded()) client_.WaitForConnectEnd(50);
    EXPECT_FALSE(client_.Connected());
    ASSERT_EQ(prompter.Questions().size(), 1u);
    EXPECT_NE(prompter.Questions()[0].text.find("[c] invalid IP:[not.an.address]"),
              std::string::npos);
}

TEST_F(SocketClientTest, CloseEndsAConnectionThatIsStillTalking) {
    LoopbackPeer peer([](int fd) {
        // A line without CRLF leaves the client mid-line when it is closed. After Close the
        // receive queue is nullptr until Reset provides a new one.
        LoopbackPeer::Send(fd, "partial line without end");
        LoopbackPeer::DrainUntilClosed(fd);
    });
    ASSERT_TRUE(ConnectTo(peer.Port()));
    client_.Close();
    EXPECT_FALSE(client_.Connected());
    EXPECT_EQ(client_.ReceiveQueue(), nullptr);
    client_.Reset();
    EXPECT_NE(client_.ReceiveQueue(), nullptr);
}

}  // namespace
}  // namespace zarn
