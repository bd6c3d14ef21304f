// SPDX-License-Identifier: GPL-2.0-or-later
// FluidSynth as Debian builds it opens OpenMP parallel regions: to render
// each block (as many threads as synth.cpu-cores asks: one, here) and to
// load a SoundFont's samples (as many as the machine has cores). The
// synthesizer is to run on its caller's thread alone: no threads of its own
// to compete with the audio callback or to make a capture depend on the
// machine, and no allocation in the callback, where libgomp would allocate a
// team for every region entered from a thread not its own. So a region that
// asks for one thread, or leaves the number to libgomp (0), runs as its
// function called once on the calling thread, which is what a team of one
// does; a region that asks for more goes on to libgomp. The program's own
// definition is the one the dynamic linker binds libfluidsynth's calls to.
#include <dlfcn.h>

namespace host::sound {

namespace {
using Parallel = void (*)(void (*)(void*), void*, unsigned, unsigned);
} // namespace

extern "C" void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags) {
    if (threads <= 1) {
        fn(data);
        return;
    }
    static const Parallel next = reinterpret_cast<Parallel>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    next(fn, data, threads, flags);
}

// Called where the synthesizer starts, so the linker keeps this file.
void keepOneThreadParallel() {}

} // namespace host::sound
