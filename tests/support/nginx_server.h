#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zarn::test {

// An exact path on the server that answers 302 with `location`. A location
// that starts with "/" is made absolute by nginx (http://127.0.0.1:<port>...).
struct NginxRedirect {
    std::string path;
    std::string location;
};

// A real nginx serving `root` on 127.0.0.1 at a free port, run as a child
// process in the foreground (no daemon, no master process) with its
// configuration, pid file, logs and temporary paths in its own TempDir, so it
// works for root and for normal users alike. Ranges, 416 and the rest are
// nginx's own. Stops and reaps nginx on destruction.
class NginxServer {
  public:
    explicit NginxServer(std::string root, std::vector<NginxRedirect> redirects = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // True once nginx accepts connections; otherwise see ErrorLog.
    bool Running() const { return running_; }
    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    std::string ErrorLog() const;

    static constexpr const char* kProgram = "/usr/sbin/nginx";

  private:
    bool Launch(const std::vector<NginxRedirect>& redirects);
    void WriteConfig(const std::vector<NginxRedirect>& redirects) const;
    bool WaitUntilAccepting();
    void Stop();

    TempDir dir_;
    std::string root_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    bool running_ = false;
};

}  // namespace zarn::test
