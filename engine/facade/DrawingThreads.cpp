#include "engine/facade/DrawingThreads.h"

#include "platform/Errors.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Ids of the process's threads, or nothing when /proc cannot tell them.
std::optional<std::set<std::string>> ThreadIds()
{
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/self/task", error);
    if (error)
        return std::nullopt;
    std::set<std::string> ids;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        ids.insert(it->path().filename().string());
    }
    return ids;
}

// True when `after` holds a thread that `before` did not. A thread made by the pool
// exists from the moment its creation succeeded and cannot end while its task blocks.
bool HasNewThread(const std::set<std::string>& before, const std::set<std::string>& after)
{
    return std::any_of(after.begin(), after.end(), [&](const std::string& id) { return !before.count(id); });
}

// Qt never gives up a thread it failed to start: the pool counts it as busy, and the
// application's end waits for it for ever. So the pool is asked for a thread only
// when the system has just given one.
bool CanStartThread()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Tasks that hold their threads until released, so that each one submitted makes
// the pool create a thread instead of reusing one.
struct THold {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
};

int StartPoolThreads()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    // Kept threads never exit, so none has to be made again.
    pool.setExpiryTimeout(-1);
    const int wanted = std::max(1, pool.maxThreadCount());
    // Shared with the tasks: one whose thread starts late must still find it.
    const auto hold = std::make_shared<THold>();
    int tried = 0;
    int serving = 0; // threads that will run the pool's work: made here or found idle
    while (tried < wanted && CanStartThread()) {
        const auto before = ThreadIds();
        ++tried;
        pool.start([hold] {
            std::unique_lock lock(hold->mutex);
            hold->released.wait(lock, [&] { return hold->done; });
        });
        const auto after = ThreadIds();
        ++serving;
        // Without /proc, Qt is taken at its word. No new thread although the system had
        // just given one: a thread the pool already had took the task (something drew
        // before the first converter). Asking again would not make one either.
        if (before && after && !HasNewThread(*before, *after))
            break;
    }
    // Every thread the pool now counts busy: made here, found idle, or refused. With the
    // limit at that, it never makes another, and never sends a live one away as surplus.
    const int counted = pool.activeThreadCount();
    {
        const std::lock_guard lock(hold->mutex);
        hold->done = true;
    }
    hold->released.notify_all();
    if (tried > 0)
        pool.setMaxThreadCount(std::max(tried, counted));
    return serving;
}

} // namespace

int PrepareDrawingThreads()
{
    static const int started = StartPoolThreads();
    return started;
}

void CheckDrawingThreads()
{
    if (PrepareDrawingThreads() == 0)
        throw EQuillError(QStringLiteral(
            "The system refused the threads that drawing needs: the program is at its limit of threads. Close "
            "other programs or raise the limit, then start the program again."));
}
