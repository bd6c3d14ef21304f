// SPDX-License-Identifier: GPL-2.0-or-later
// What this processor's vector units can do, for the per-pixel loops that
// have a faster form for them; asked once, when first needed.
#pragma once

namespace host::picture::cpu {

// 256-bit vectors of integers (AVX2) and fused multiply-adds (FMA).
bool hasAvx2();
// 512-bit vectors of floats and 32-bit integers (AVX-512 F).
bool hasAvx512();
// ... and of bytes and 16-bit integers, and byte permutes (AVX-512 BW, VBMI).
bool hasAvx512Bytes();

} // namespace host::picture::cpu
