// SPDX-License-Identifier: GPL-2.0-or-later
// Outside libraries (the SoundFont loaders, the sound server's client, ALSA)
// write complaints straight to the terminal; while one of them starts up,
// standard error goes nowhere, and what went wrong is told in our own one
// line. Only for start-up, while no other thread of ours writes there.
#pragma once

namespace host::app {

class StderrSilenced {
  public:
    StderrSilenced();
    ~StderrSilenced();
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

  private:
    int saved_;
};

} // namespace host::app
