/*
 * Picks how many threads save pages. A valid QUILL_SAVE_WORKERS value wins; otherwise the count is
 * the cores in the calling thread's CPU affinity, capped at 256. CapSaveWorkers then lowers a
 * count until the memory budget covers one page per worker.
 */
#include "engine/facade/SaveWorkers.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kMaxWorkers = 256;

int AffinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // hardware_concurrency may return 0, hence the floor of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

int SaveWorkerCount()
{
    if (const char* forced = std::getenv(kSaveWorkersVariable)) {
        char* end = nullptr;
        const long n = std::strtol(forced, &end, 10);
        // The digit test rejects what strtol would skip or accept before the number, such as
        // spaces or a sign; *end rejects trailing text.
        if (*forced >= '0' && *forced <= '9' && *end == '\0' && n >= 1 && n <= kMaxWorkers)
            return int(n);
        // Once: a batch saves many books, each asking again.
        static std::once_flag warned;
        std::call_once(warned, [&] {
            std::fprintf(stderr, "%s=\"%s\" is ignored: it must be a whole number from 1 to %d.\n",
                         kSaveWorkersVariable, forced, kMaxWorkers);
        });
    }
    return std::min(AffinityCores(), kMaxWorkers);
}

int CapSaveWorkers(int workers, int pageWidth, int pageHeight)
{
    const size_t pixels = size_t(std::max(0, pageWidth)) * size_t(std::max(0, pageHeight));
    // For example, 1600 x 2400 pages give 2^30 / (3,840,000 + 2^20) = 219 workers.
    const size_t fit = kSaveWorkersMemory / (pixels + kSaveWorkerFixedBytes);
    return int(std::clamp<size_t>(fit, 1, size_t(std::max(1, workers))));
}
