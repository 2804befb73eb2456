/*
 * Reports the free space of the working directory's volume and waits on the person until enough of
 * it is free. A failed query counts as 0 bytes.
 */
#include "util/free_space.h"

#include "platform/disk_space.h"
#include "platform/prompter.h"
#include "util/format_text.h"

namespace zarn {

uint64_t QueryFreeSpace() {
    uint64_t bytes = 0;
    return platform::FreeSpaceOfCurrentVolume(bytes) ? bytes : 0;
}

bool WaitForFreeSpace(uint32_t needed, const FreeSpaceProbe& freeSpace) {
    // These texts belong to this box, not to the text table.
    const std::string text =
        Format("%s %u byte, %s", "磁盘空间不足", needed, "建议先释放一部分空间");
    // The probe runs again after every Retry, so the box keeps coming back until the space is
    // there or the person cancels.
    while (freeSpace() < needed) {
        const platform::Answer answer = platform::ActivePrompter().Ask(
            text, "警告", platform::Buttons::kRetryCancel, platform::Icon::kWarning);
        if (answer != platform::Answer::kRetry) return false;
    }
    return true;
}

}  // namespace zarn
