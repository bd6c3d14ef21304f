// SPDX-License-Identifier: GPL-2.0-or-later
// opl.vgm's wait encoding: the shortest commands, adding up exactly.
#include "host/capture/writers/vgm_writer.h"
#include "host/files/output_folder.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace host;

using Bytes = std::vector<uint8_t>;

TEST(VgmWriter, WaitsAddUpExactlyWithTheShortestCommands) {
    // The first samples of ticks 0, 0, 1, 2, 2, 1000 and 1001 at the show's
    // 60.001 ticks a second; the stream ends where tick 1002 would begin.
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    capture::VgmWriter vgm(folder);
    const std::vector<uint64_t> samples = {0, 0, 734, 1469, 1469, 734986, 735721};
    const uint8_t values[] = {0, 0, 1, 2, 2, 0xE8, 0xE9};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        vgm.write(samples[i], 0x20, values[i]);
    }
    vgm.close(736456);
    vgm.publish();
    const Bytes bytes = readBytes(dir.path() / "opl.vgm");
    const VgmFile file = parseVgm(bytes);
    ASSERT_EQ(file.writes.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(file.writes[i].sample, samples[i]) << i;
    }
    EXPECT_EQ(file.samplesWaited, 736456u);
    EXPECT_EQ(file.totalSamples, file.samplesWaited);
    // 0 -> 734: one 61h; 734 -> 1469: 735, the one-byte 62h.
    const Bytes start(bytes.begin() + 0x80, bytes.begin() + 0x80 + 19);
    EXPECT_EQ(start, (Bytes{0x5A, 0x20, 0x00, 0x5A, 0x20, 0x00, 0x61, 0xDE, 0x02, 0x5A, 0x20, 0x01,
                            0x62, 0x5A, 0x20, 0x02, 0x5A, 0x20, 0x02}));
    // 1469 to 734,986 is 733,517 samples: eleven longest waits and 12,632.
    Bytes longWait;
    for (int i = 0; i < 11; ++i) {
        longWait.insert(longWait.end(), {0x61, 0xFF, 0xFF});
    }
    longWait.insert(longWait.end(), {0x61, 0x58, 0x31, 0x5A, 0x20, 0xE8});
    EXPECT_EQ(Bytes(bytes.begin() + 0x80 + 19, bytes.begin() + 0x80 + 19 + longWait.size()),
              longWait);
}
