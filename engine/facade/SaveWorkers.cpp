#include "engine/facade/SaveWorkers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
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
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

int SaveWorkerCount()
{
    if (const char* forced = std::getenv(kSaveWorkersVariable)) {
        char* end = nullptr;
        const long n = std::strtol(forced, &end, 10);
        if (end != forced && *end == '\0' && n >= 1 && n <= kMaxWorkers)
            return int(n);
    }
    return std::min(AffinityCores(), kMaxWorkers);
}
