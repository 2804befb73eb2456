/*
 * Tests the named lock in a loop and shows the ClientRunning prompt each time it is held
 * elsewhere. Only a Retry answer tests again; any other answer returns false.
 */
#include "update/client_check.h"

#include "platform/named_lock.h"
#include "platform/prompter.h"
#include "update/table_string.h"

namespace zarn {

bool WaitUntilClientEnded() {
    while (platform::NamedLock::HeldElsewhere("zarn_client")) {
        const platform::Answer answer =
            platform::ActivePrompter().Ask(TableString("ClientRunning"), "",
                                           platform::Buttons::kRetryCancel, platform::Icon::kNone);
        if (answer != platform::Answer::kRetry) return false;
    }
    return true;
}

}  // namespace zarn
