#pragma once

namespace scheduling {

// Asks the kernel for the shortest time slice it gives an ordinary thread, for the calling
// thread, its nice value unchanged. Woken, such a thread takes its core at once from an ordinary
// thread that is running there, instead of waiting for the rest of that thread's slice (often
// until the next scheduler tick); its share of the processor stays what it was. For the threads
// on the timing's path, which run in short bursts. Kernels since 6.12 honour it, older ones
// ignore it; false when the kernel refused.
bool kurzeZeitscheibe();

} // namespace scheduling
