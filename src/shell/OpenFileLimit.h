// Every client connection takes a file descriptor, and the soft limit a
// desktop session hands a program is often 1024: a few hundred clients and
// the program's own files would reach it. The hard limit is what the system
// allows this process, so the program takes all of it at start.
#pragma once

#include <cstdint>

// Raises the soft limit on open files to the hard limit; returns the soft
// limit in force afterwards (0 when it cannot be read).
uint64_t RaiseOpenFileLimit();
