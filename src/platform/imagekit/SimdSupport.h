#pragma once

namespace imagekit {

// What the processor offers the kit's wide loops, asked once. Every wide loop gives the same
// bytes as its four-lane form, except that a blur fuses its multiply-adds where the processor
// can (as OpenCV's own filters do on the same processor).
struct SimdSupport {
    static bool avx2();
    static bool fma(); // fused multiply-add, only counted together with AVX2
    // Tests: make avx2() and fma() answer false, so the four-lane forms run.
    static void setNarrowForTesting(bool narrow);
};

} // namespace imagekit
