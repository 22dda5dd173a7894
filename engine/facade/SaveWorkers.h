#pragma once
// How many threads save a book's pages: one per core the process may run on, or the
// number the environment variable forces (tests and benchmarks compare counts).

#include <cstddef>

// A whole number from 1 to 256; anything else is ignored, with a warning on standard
// error the first time.
inline constexpr const char* kSaveWorkersVariable = "QUILL_SAVE_WORKERS";

// What all workers together may hold for their pages; each worker holds about a byte
// a page pixel (pages waiting, drawing surfaces) and its compressor.
inline constexpr size_t kSaveWorkersMemory = size_t(1) << 30;
inline constexpr size_t kSaveWorkerFixedBytes = size_t(1) << 20;

// The forced count when the variable holds one, else the cores of the process's CPU
// affinity (at least 1).
int SaveWorkerCount();

// workers, fewer when pages of width x height would make them hold more than
// kSaveWorkersMemory; at least 1.
int CapSaveWorkers(int workers, int pageWidth, int pageHeight);
