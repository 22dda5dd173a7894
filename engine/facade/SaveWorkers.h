#pragma once
// How many threads save a book's pages: one per core the process may run on, or the
// number the environment variable forces (tests and benchmarks compare counts).

// A whole number from 1 to 256; anything else is ignored.
inline constexpr const char* kSaveWorkersVariable = "QUILL_SAVE_WORKERS";

// The forced count when the variable holds one, else the cores of the process's CPU
// affinity (at least 1).
int SaveWorkerCount();
