#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// What the update engine tells the window. The numbers are the window-message
// numbers of the original protocol (WM_USER + 10 ... + 110).
enum Notification : uint32_t {
    WM_STATUS_TEXT = 0x040A,
    WM_PROGRESS_RANGE = 0x0414,
    WM_PROGRESS_POS = 0x041E,
    WM_DOWNLOAD_RATE = 0x0428,
    WM_LOG_TEXT = 0x0432,
    WM_UPDATE_FAILED = 0x043C,
    WM_GAME_READY = 0x0446,
    WM_GAME_VERSION = 0x0450,
    WM_LAUNCHER_VERSION = 0x045A,
    WM_LATEST_GAME_VERSION = 0x0464,
    WM_LATEST_LAUNCHER_VERSION = 0x046E,
};

// One notification. Texts travel as copies, so the sender may reuse its buffers
// at once; `wParam` and `lParam` carry the numbers of the numeric notifications.
struct Notice {
    Notification id;
    std::string text;
    int64_t wParam = 0;
    int64_t lParam = 0;
};

}  // namespace zarn
