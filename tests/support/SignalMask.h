#pragma once

#include <csignal>
#include <string>

// The signals of a mask as /proc/PID/status shows it ("SigIgn: 0000...")
// without glibc's own few below SIGRTMIN: its posix_spawn leaves them
// ignored in every child.
inline unsigned long long withoutGlibcSignals(const std::string& hexadecimalMask) {
    unsigned long long bits = std::stoull(hexadecimalMask, nullptr, 16);
    for (int number = 32; number < SIGRTMIN; ++number) {
        bits &= ~(1ULL << (number - 1));
    }
    return bits;
}
