// SPDX-License-Identifier: GPL-2.0-or-later
// ALSA reports every failed probe (no sound card, no sequencer) on standard
// error, a dozen lines at a time. The host says what matters in one line of
// its own, so ALSA's messages are dropped.
#pragma once

namespace host::live {

void quietAlsa();

} // namespace host::live
