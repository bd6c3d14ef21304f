// show: the command line, then the chosen host runs the show.
#include "host/capture/capture_host.h"
#include "host/live/live_host.h"
#include "host/options.h"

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
        std::printf("show %s\n", SHOW_VERSION);
        return 0;
    }
    if (!options.captureDir.empty()) {
        return runCapture(options);
    }
    return runLive(options);
}
