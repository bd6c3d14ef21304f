// SPDX-License-Identifier: GPL-2.0-or-later
// show: the command line, then the chosen host runs the show.
#include "host/app/data_folder.h"
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "host/app/outside_text.h"
#include "host/app/settings_file.h"
#include "host/app/standard_streams.h"
#include "host/app/thread_stacks.h"
#include "host/app/window_keys.h"
#include "host/capture/capture_host.h"
#include "host/files/input_file.h"
#include "host/live/device_lists.h"
#include "host/live/live_host.h"
#include "host/version.h"
#include "show/show.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Prints text to standard output; a full disk or a closed pipe is an error.
int print(const std::string& text, const char* what) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        host::app::tell(std::string("show: cannot write the ") + what +
                        " to standard output: " + std::strerror(errno));
        return host::app::EXIT_OUTPUT_FAILED;
    }
    return 0;
}

} // namespace

// The program, once the process is ready for it.
int show(int argc, char** argv) {
    using namespace host;
    app::Options options;
    std::string error;
    app::SettingsFile settings;
    settings.path = app::settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!app::readSettingsFile(settings, error)) {
        app::tell("show: " + error);
        return app::EXIT_USAGE;
    }
    if (!app::parseCommandLine(argc, argv, options, error, &settings)) {
        app::tell("show: " + error + " (see show --help)");
        return app::EXIT_USAGE;
    }
    if (options.help) {
        return print(app::usageText(), "help text");
    }
    if (options.version) {
        return print(versionText(), "version");
    }
    if (options.printConfig) {
        return print(app::configText(options, settings), "settings");
    }
    if (options.keysHelp) {
        return print(app::windowKeysText(), "keys");
    }
    if (options.listAudioDevices || options.listMidiPorts) {
        std::string text;
        std::string reason;
        if (!(options.listAudioDevices ? live::audioDeviceList : live::midiPortList)(text,
                                                                                     reason)) {
            app::tell("show: " + reason);
            return app::EXIT_NO_DEVICE;
        }
        return print(text, options.listAudioDevices ? "sound devices" : "MIDI ports");
    }
    const app::DataFolder data =
        app::chooseDataFolder(app::dataFolderCandidates(options.dataDir, app::runningExecutable()));
    options.dataDir = data.folder.string();
    const int status = options.captureDir.empty() ? live::runLive(options, showMain)
                                                  : capture::runCapture(options, showMain);
    if (status == EXIT_NO_FONT) {
        // After the show's own line on standard output, the host's hint:
        // where it looked, why the font it found could not be read, or
        // which file it read.
        std::fflush(stdout);
        files::InputFile font;
        std::string reason;
        const std::filesystem::path path = data.folder / FONT_FILE_NAME;
        if (!data.found) {
            app::tell(app::fontNotFoundHint(data));
        } else if (!font.open(path, reason)) {
            app::tell("show: cannot read " + path.string() + ": " + reason);
        } else {
            app::tell(app::fontRefusedHint(data));
        }
    }
    return status;
}

int main(int argc, char** argv) {
    host::app::openClosedStandardStreams();
    host::app::giveThreadsRoomyStacks();
    if (!host::app::mainStackIsSmall()) {
        return show(argc, argv);
    }
    // Started with a small stack limit (ulimit -s 16): the program runs on
    // a thread whose stack is ours to size instead.
    int status = 0;
    std::thread([&] { status = show(argc, argv); }).join();
    return status;
}
