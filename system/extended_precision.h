// The precision of the conversion's extended arithmetic, thread by thread.
//
// The conversion computes in x87 extended precision, a 64-bit significand.
// The x87 unit rounds every result to the precision that its control word
// sets, and that setting belongs to the thread: a thread that Windows starts
// may begin with 53 bits, and a thread on Linux starts with its creator's.
// At 53 bits every intermediate result would be rounded as a double is, and
// some stars would land a unit away.
#pragma once

namespace tavirconv {

// Sets this thread's x87 precision to the 64-bit significand, leaving its
// rounding and its exception masks as they are. Every thread that converts
// calls it first. Where there is no x87 unit, it does nothing.
void use_extended_precision();

}  // namespace tavirconv
