#include "app/launcher_app.h"
#include "platform/program.h"

int main(int argc, char** argv) {
    // Relative paths (the text table, the skin, downloads) are the install's.
    zarn::platform::ChangeDirectory(zarn::platform::ProgramDirectory());
    // The skinned window plugs in here; until it exists a normal start ends after
    // the start-up checks.
    zarn::ClauncherApp app({});
    return app.InitInstance(zarn::platform::ArgumentText(argc, argv));
}
