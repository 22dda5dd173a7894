#pragma once
// Items 1..count made on worker threads and taken by one consumer strictly in order.
// Workers run at most `window` items ahead of the consumer, so what waits to be taken
// stays bounded whatever the count. Each worker makes its own state in its own thread
// (fonts and painters belong to the thread that made them) and drops it there.

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

template <class Result>
class TOrderedWorkers {
public:
    // One worker's state: Produce makes item index (1-based).
    class TWorker {
    public:
        virtual ~TWorker() = default;
        virtual Result Produce(int index) = 0;
    };
    // Called in each worker thread before its first item; an exception it raises is
    // taken as that item's error.
    using TMakeWorker = std::function<std::unique_ptr<TWorker>()>;

    TOrderedWorkers(int count, int workers, int window, TMakeWorker makeWorker)
        : count_(count), window_(std::max(1, window)), makeWorker_(std::move(makeWorker)),
          slots_(size_t(window_)), errors_(size_t(window_))
    {
        const int threads = std::max(1, std::min(workers, count));
        threads_.reserve(size_t(threads));
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (...) {
            if (threads_.empty())
                throw;
            // Fewer threads do the same work.
        }
    }

    // Stops the workers (an item being made is finished, no other is started) and
    // waits for them.
    ~TOrderedWorkers()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        space_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    // Waits for the next item in order (1, 2, ...) and hands it over; the exception
    // its worker raised is raised here instead.
    Result Take()
    {
        std::unique_lock lock(mutex_);
        const size_t slot = Slot(taken_);
        ready_.wait(lock, [&] { return slots_[slot].has_value() || errors_[slot]; });
        if (const std::exception_ptr error = std::exchange(errors_[slot], nullptr)) {
            stop_ = true; // nothing after a failed item is taken
            lock.unlock();
            space_.notify_all();
            std::rethrow_exception(error);
        }
        Result result = std::move(*slots_[slot]);
        slots_[slot].reset();
        ++taken_;
        lock.unlock();
        space_.notify_all();
        return result;
    }

private:
    size_t Slot(int index) const { return size_t((index - 1) % window_); }

    void Run()
    {
        std::unique_ptr<TWorker> worker;
        for (;;) {
            int index;
            {
                std::unique_lock lock(mutex_);
                space_.wait(lock, [&] { return stop_ || next_ > count_ || next_ < taken_ + window_; });
                if (stop_ || next_ > count_)
                    return;
                index = next_++;
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                if (!worker)
                    worker = makeWorker_();
                result.emplace(worker->Produce(index));
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                const size_t slot = Slot(index);
                if (error) {
                    // Handed over whole: the taker alone holds the exception from here on.
                    errors_[slot] = std::move(error);
                    // Items after a failed one are never taken: make no more.
                    count_ = std::min(count_, index);
                } else {
                    slots_[slot] = std::move(result);
                }
            }
            ready_.notify_one();
        }
    }

    int count_;
    const int window_;
    const TMakeWorker makeWorker_;
    std::mutex mutex_;
    std::condition_variable space_; // a slot was freed, or stop
    std::condition_variable ready_; // an item was made
    std::vector<std::optional<Result>> slots_; // item i in slot (i - 1) % window
    std::vector<std::exception_ptr> errors_;
    int next_ = 1;  // the next item to make
    int taken_ = 1; // the next item to take
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
