// SPDX-License-Identifier: GPL-2.0-or-later
// The synthesizer compiled for the browser runs no OpenMP: nothing to keep
// on the caller's thread, as the native build has to (one_thread_parallel).
void keepOneThreadParallel() {}
