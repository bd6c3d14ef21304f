// SPDX-License-Identifier: GPL-2.0-or-later
// show: the command line, then the chosen host runs the show.
#include "host/capture/capture_host.h"
#include "host/data_folder.h"
#include "host/library_versions.h"
#include "host/live/live_host.h"
#include "host/options.h"
#include "show/show.h"

#include <cstdio>

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "show: %s (see show --help)\n", error.c_str());
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    const DataFolder data =
        chooseDataFolder(dataFolderCandidates(options.dataDir, runningExecutable()));
    options.dataDir = data.folder.string();
    const int status =
        options.captureDir.empty() ? runLive(options, showMain) : runCapture(options, showMain);
    if (!data.found && status == 2) {
        // After the show's own line on standard output, the host's hint.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", fontNotFoundHint(data).c_str());
    }
    return status;
}
