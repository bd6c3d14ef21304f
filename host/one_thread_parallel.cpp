// FluidSynth as Debian builds it renders each block inside an OpenMP
// parallel region, asking for as many threads as synth.cpu-cores: one, here.
// libgomp allocates a team for every region entered from a thread that is
// not its own, such as the audio callback, and the callback allocates
// nothing. A region of one thread is its function called once on the
// calling thread, which is what this does; wider regions go to libgomp.
// The program's own definition is the one the dynamic linker binds
// libfluidsynth's calls to.
#include <dlfcn.h>

namespace {
using Parallel = void (*)(void (*)(void*), void*, unsigned, unsigned);
} // namespace

extern "C" void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags) {
    if (threads == 1) {
        fn(data);
        return;
    }
    static const Parallel next = reinterpret_cast<Parallel>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    next(fn, data, threads, flags);
}

// Called where the synthesizer starts, so the linker keeps this file.
void keepOneThreadParallel() {}
