// SPDX-License-Identifier: GPL-2.0-or-later
// show: the command line, then the chosen host runs the show.
#include "host/app/data_folder.h"
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "host/app/outside_text.h"
#include "host/app/standard_streams.h"
#include "host/capture/capture_host.h"
#include "host/live/live_host.h"
#include "host/version.h"
#include "show/show.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Prints text to standard output; a full disk or a closed pipe is an error.
int print(const std::string& text, const char* what) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "show: cannot write the %s to standard output: %s\n", what,
                     std::strerror(errno));
        return host::app::EXIT_OUTPUT_FAILED;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace host;
    app::openClosedStandardStreams();
    app::Options options;
    std::string error;
    if (!app::parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "show: %s (see show --help)\n", app::oneLine(error).c_str());
        return app::EXIT_USAGE;
    }
    if (options.help) {
        return print(app::usageText(), "help text");
    }
    if (options.version) {
        return print(versionText(), "version");
    }
    const app::DataFolder data =
        app::chooseDataFolder(app::dataFolderCandidates(options.dataDir, app::runningExecutable()));
    options.dataDir = data.folder.string();
    const int status = options.captureDir.empty() ? live::runLive(options, showMain)
                                                  : capture::runCapture(options, showMain);
    if (status == EXIT_NO_FONT) {
        // After the show's own line on standard output, the host's hint:
        // where it looked, or which file it was given.
        std::fflush(stdout);
        const std::string hint =
            data.found ? app::fontRefusedHint(data) : app::fontNotFoundHint(data);
        std::fprintf(stderr, "%s\n", hint.c_str());
    }
    return status;
}
