/*
 * Starts nginx as a child process on a freshly chosen loopback port, with a generated
 * configuration in a TempDir, and stops it again. The constructor calls Launch up to three times.
 * Each Launch stops any earlier child, picks a port with FreePort, writes the config, spawns nginx
 * and polls with Accepts until nginx answers or exits. Stop is shared by Launch and the
 * destructor, and it clears pid_ and running_.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace zarn::test {
namespace {

constexpr int kLaunchTries = 3;
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(10);
// With polling every 5 ms, the 10 s start timeout allows about 2000 checks.
constexpr auto kPollStep = std::chrono::milliseconds(5);

// A loopback port nobody uses at this moment. nginx binds it right after; a
// clash with another process is caught by retrying.
uint16_t FreePort() {
    // Binding to port 0 (left zero by address{}) lets the kernel pick an ephemeral port, which
    // getsockname then reports. Any failure returns 0, which ends that Launch attempt.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    // The socket is closed before nginx starts, so the port is free again but not reserved.
    if (fd >= 0) ::close(fd);
    return port;
}

bool Accepts(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
}

}  // namespace

NginxServer::NginxServer(std::string root, std::vector<NginxRedirect> redirects)
    : root_(std::move(root)) {
    // A root of "/srv/" becomes "/srv" before it is written into the root directive.
    if (!root_.empty() && root_.back() == '/') root_.pop_back();
    // running_ ends the loop at the first success; after three failures Running() stays false.
    for (int attempt = 0; attempt < kLaunchTries && !running_; ++attempt) {
        running_ = Launch(redirects);
    }
}

NginxServer::~NginxServer() {
    Stop();
}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::ErrorLog() const {
    return ReadFile(dir_ / "error.log") + ReadFile(dir_ / "output.log");
}

bool NginxServer::Launch(const std::vector<NginxRedirect>& redirects) {
    // Stop reaps a child left by an earlier failed attempt before a new port and config are
    // written.
    Stop();
    port_ = FreePort();
    if (port_ == 0) return false;
    WriteConfig(redirects);
    const std::string prefix = dir_.Path();
    const std::string config = dir_ / "nginx.conf";
    const std::string errorLog = dir_ / "error.log";
    const std::string output = dir_ / "output.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_APPEND with the dup2 of 1 onto 2 collects every attempt's stdout and stderr in output.log,
    // where ErrorLog reads them.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -p, -c and -e keep the prefix, the configuration and the startup error log inside the
    // TempDir.
    const char* const argv[] = {kProgram,       "-p", prefix.c_str(),   "-c",
                                config.c_str(), "-e", errorLog.c_str(), nullptr};
    const int failed =
        ::posix_spawn(&pid_, kProgram, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        return false;
    }
    return WaitUntilAccepting();
}

void NginxServer::WriteConfig(const std::vector<NginxRedirect>& redirects) const {
    const std::string& dir = dir_.Path();
    std::ofstream config(dir_ / "nginx.conf", std::ios::trunc);
    // dir ends in '/', so "pid " + dir + "nginx.pid" names a file inside the TempDir. Every temp
    // path is placed there too, so nginx writes nothing under its default prefix.
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << dir << "nginx.pid;\n"
           << "error_log " << dir << "error.log;\n"
           << "events { worker_connections 256; }\n"
           << "http {\n"
           << "  default_type application/octet-stream;\n"
           << "  access_log " << dir << "access.log;\n"
           << "  client_body_temp_path " << dir << "client_body;\n"
           << "  proxy_temp_path " << dir << "proxy;\n"
           << "  fastcgi_temp_path " << dir << "fastcgi;\n"
           << "  uwsgi_temp_path " << dir << "uwsgi;\n"
           << "  scgi_temp_path " << dir << "scgi;\n"
           << "  sendfile on;\n"
           << "  server {\n"
           << "    listen 127.0.0.1:" << port_ << ";\n"
           << "    root " << root_ << ";\n";
    for (const NginxRedirect& redirect : redirects) {
        // An exact-match location answers these paths with the redirect instead of a file from
        // root.
        config << "    location = " << redirect.path << " { return 302 " << redirect.location
               << "; }\n";
    }
    config << "  }\n}\n";
}

bool NginxServer::WaitUntilAccepting() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG checks whether nginx has already exited without blocking.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // it ended: most likely the port was taken meanwhile
            return false;
        }
        if (Accepts(port_)) return true;
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

void NginxServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // waitpid returns 0 while the child still runs; any other value ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        // If nginx has not exited after 10 s, SIGKILL and a blocking waitpid reap it.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    pid_ = -1;
    running_ = false;
}

}  // namespace zarn::test
