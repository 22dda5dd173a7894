#pragma once
// Items 1..count made on worker threads and taken by one consumer strictly in order.
// Workers run at most `window` items ahead of the consumer, so what waits to be taken
// stays bounded whatever the count. Each worker makes its own state in its own thread
// (fonts and painters belong to the thread that made them) and drops it there.
//
// An item may be made in two steps: Produce on one of the first `producers` threads
// (those whose state is costly, such as fonts), then Finish on any thread (state that
// is cheap, such as a compressor). Every thread finishes; so the costly state exists
// only as often as producing needs it, and every core still works.
//
// A thread that cannot be started (the process's thread limit) is done without: the
// threads that did start share the work, and with none the consumer makes each item
// itself when it takes it.

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

template <class Result>
class TOrderedWorkers {
public:
    // One producing thread's state: Produce makes item index (1-based).
    class TWorker {
    public:
        virtual ~TWorker() = default;
        virtual Result Produce(int index) = 0;
    };
    // One thread's state for the second step: completes item index in place.
    class TFinisher {
    public:
        virtual ~TFinisher() = default;
        virtual void Finish(int index, Result& item) = 0;
    };
    // Called in each thread before its first item of that step; an exception raised is
    // taken as that item's error.
    using TMakeWorker = std::function<std::unique_ptr<TWorker>()>;
    using TMakeFinisher = std::function<std::unique_ptr<TFinisher>()>;
    // Starts one thread running body, or throws (std::system_error) when it cannot.
    using TStartThread = std::function<std::thread(std::function<void()>)>;

    // One step: every one of the workers produces.
    TOrderedWorkers(int count, int workers, int window, TMakeWorker makeWorker)
        : TOrderedWorkers(count, workers, workers, window, std::move(makeWorker), nullptr)
    {
    }

    // Two steps: `workers` threads, the first `producers` of which produce as well as
    // finish. A null makeFinisher means items need no second step.
    // startThread null: std::thread.
    TOrderedWorkers(int count, int workers, int producers, int window, TMakeWorker makeWorker,
                    TMakeFinisher makeFinisher, TStartThread startThread = nullptr)
        : count_(count), window_(std::max(1, window)), makeWorker_(std::move(makeWorker)),
          makeFinisher_(std::move(makeFinisher)), slots_(size_t(window_))
    {
        const int threads = std::max(1, std::min(workers, count));
        const int producing = std::clamp(producers, 1, threads);
        threads_.reserve(size_t(threads));
        for (int i = 0; i < threads; ++i) {
            std::function<void()> body = [this, produces = i < producing] { Run(produces); };
            try {
                threads_.push_back(startThread ? startThread(std::move(body)) : std::thread(std::move(body)));
            } catch (const std::system_error&) {
                // No more threads for this process: the ones started do the work, the
                // first of them produces; with none, Take makes each item.
                break;
            }
        }
    }

    // Stops the workers (an item being worked on is finished, no other is started) and
    // waits for them.
    ~TOrderedWorkers()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    // Waits for the next item in order (1, 2, ...) and hands it over; the exception
    // its worker raised is raised here instead.
    Result Take()
    {
        if (threads_.empty())
            return MakeHere();
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[SlotOf(taken_)];
        ready_.wait(lock, [&] { return slot.state == kReady || slot.error; });
        if (const std::exception_ptr error = std::exchange(slot.error, nullptr)) {
            stop_ = true; // nothing after a failed item is taken
            lock.unlock();
            work_.notify_all();
            std::rethrow_exception(error);
        }
        Result result = std::move(*slot.item);
        slot.item.reset();
        slot.state = kEmpty;
        ++taken_;
        lock.unlock();
        work_.notify_all();
        return result;
    }

private:
    // Without threads: the next item made on the consumer's thread, both steps.
    Result MakeHere()
    {
        if (taken_ > count_)
            throw std::logic_error("no item left to take");
        if (!here_)
            here_ = makeWorker_();
        Result item = here_->Produce(taken_);
        if (makeFinisher_) {
            if (!hereFinisher_)
                hereFinisher_ = makeFinisher_();
            hereFinisher_->Finish(taken_, item);
        }
        ++taken_;
        return item;
    }

    enum TState { kEmpty, kBusy, kMade, kReady };
    struct Slot {
        TState state = kEmpty;
        std::optional<Result> item;
        std::exception_ptr error;
    };

    size_t SlotOf(int index) const { return size_t((index - 1) % window_); }

    // The made item waiting longest for its second step, or 0.
    int NextToFinish() const
    {
        for (int index = taken_; index < next_; ++index) {
            if (slots_[SlotOf(index)].state == kMade)
                return index;
        }
        return 0;
    }

    void Run(bool produces)
    {
        std::unique_ptr<TWorker> worker;
        std::unique_ptr<TFinisher> finisher;
        for (;;) {
            int index = 0;
            bool produce = false;
            std::optional<Result> item;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] {
                    produce = false;
                    index = 0;
                    if (stop_)
                        return true;
                    if (produces && next_ <= count_ && next_ < taken_ + window_)
                        produce = true;
                    else
                        index = NextToFinish();
                    // Nothing left to do for this thread: every item is made and no other
                    // thread holds one that may still need its second step.
                    return produce || index != 0 || (next_ > count_ && busy_ == 0);
                });
                if (stop_ || (!produce && index == 0))
                    return;
                if (produce)
                    index = next_++;
                ++busy_;
                Slot& slot = slots_[SlotOf(index)];
                slot.state = kBusy;
                if (!produce)
                    item = std::exchange(slot.item, std::nullopt);
            }
            std::exception_ptr error;
            try {
                if (produce) {
                    if (!worker)
                        worker = makeWorker_();
                    item.emplace(worker->Produce(index));
                } else {
                    if (!finisher)
                        finisher = makeFinisher_();
                    finisher->Finish(index, *item);
                }
            } catch (...) {
                error = std::current_exception();
            }
            bool ready = false;
            {
                const std::lock_guard lock(mutex_);
                --busy_;
                Slot& slot = slots_[SlotOf(index)];
                if (error) {
                    // Handed over whole: the taker alone holds the exception from here on.
                    slot.error = std::move(error);
                    slot.state = kReady;
                    slot.item.reset();
                    // Items after a failed one are never taken: make no more.
                    count_ = std::min(count_, index);
                    ready = true;
                } else {
                    slot.item = std::move(item);
                    ready = !produce || !makeFinisher_;
                    slot.state = ready ? kReady : kMade;
                }
            }
            if (ready)
                ready_.notify_one();
            // A made item, a free place or the end: other threads may have work now.
            work_.notify_all();
        }
    }

    int count_;
    const int window_;
    const TMakeWorker makeWorker_;
    const TMakeFinisher makeFinisher_;
    std::mutex mutex_;
    std::condition_variable work_;  // an item to produce or finish, a free slot, or stop
    std::condition_variable ready_; // an item is ready to take
    std::vector<Slot> slots_;       // item i in slot (i - 1) % window
    int next_ = 1;  // the next item to produce
    int taken_ = 1; // the next item to take
    int busy_ = 0;  // items being produced or finished
    bool stop_ = false;
    std::vector<std::thread> threads_;
    std::unique_ptr<TWorker> here_;           // the consumer's own, when no thread started
    std::unique_ptr<TFinisher> hereFinisher_;
};
