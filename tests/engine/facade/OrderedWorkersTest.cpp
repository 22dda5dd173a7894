// The worker pool behind saving: items come out in order whatever the workers do,
// an error comes out at its item, and stopping early leaves no thread behind.

#include "engine/facade/OrderedWorkers.h"
#include "engine/wolf/Lzss.h"
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using Workers = TOrderedWorkers<int>;

// Makes item i as i * i; later items are quicker, so they finish out of order.
class Squares : public Workers::TWorker {
public:
    Squares(int count, std::atomic<int>& made, std::atomic<int>& ahead, const std::atomic<int>& taken, int failAt)
        : count_(count), made_(made), ahead_(ahead), taken_(taken), failAt_(failAt)
    {
    }
    int Produce(int index) override
    {
        int gap = index - taken_.load();
        int seen = ahead_.load();
        while (gap > seen && !ahead_.compare_exchange_weak(seen, gap)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (count_ - index) % 400));
        ++made_;
        if (index == failAt_)
            throw std::runtime_error("item " + std::to_string(index));
        return index * index;
    }

private:
    int count_;
    std::atomic<int>& made_;
    std::atomic<int>& ahead_;
    const std::atomic<int>& taken_;
    int failAt_;
};

struct Counters {
    std::atomic<int> made{0};
    std::atomic<int> ahead{0}; // how far a worker ran ahead of the consumer
    std::atomic<int> taken{1};
};

TEST(OrderedWorkers, ItemsComeInOrderAndWorkersStayWithinTheWindow)
{
    for (int workers : {1, 2, 5}) {
        SCOPED_TRACE(workers);
        Counters run;
        const int count = 60;
        Workers pool(count, workers, 2 * workers, [&] {
            return std::make_unique<Squares>(count, run.made, run.ahead, run.taken, -1);
        });
        for (int i = 1; i <= count; ++i) {
            ASSERT_EQ(pool.Take(), i * i);
            run.taken = i + 1;
        }
        EXPECT_EQ(run.made, count);
        EXPECT_LE(run.ahead, 2 * workers);
    }
}

TEST(OrderedWorkers, AnErrorComesOutAtItsItemAfterTheItemsBefore)
{
    Counters run;
    const int count = 40;
    Workers pool(count, 4, 8,
                 [&] { return std::make_unique<Squares>(count, run.made, run.ahead, run.taken, 17); });
    for (int i = 1; i < 17; ++i)
        ASSERT_EQ(pool.Take(), i * i);
    try {
        pool.Take();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 17");
    }
    // Nothing is made far past the failed item.
    EXPECT_LE(run.made, 17 + 8);
}

TEST(OrderedWorkers, AWorkerThatCannotStartFailsItsItem)
{
    Workers pool(10, 3, 6, []() -> std::unique_ptr<Workers::TWorker> { throw std::runtime_error("no state"); });
    EXPECT_THROW(pool.Take(), std::runtime_error);
}

TEST(OrderedWorkers, StoppingEarlyJoinsEveryWorker)
{
    Counters run;
    {
        Workers pool(1000, 4, 8,
                     [&] { return std::make_unique<Squares>(1000, run.made, run.ahead, run.taken, -1); });
        EXPECT_EQ(pool.Take(), 1);
    }
    // Gone: nothing is made any more.
    const int made = run.made;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(run.made, made);
    EXPECT_LE(made, 1 + 8 + 4);
}

// The second step: item i made as i * i on a producing thread becomes i * i + 1 on any
// thread; producing stays on as many threads as asked.
class PlusOne : public Workers::TFinisher {
public:
    PlusOne(std::atomic<int>& finished, int failAt) : finished_(finished), failAt_(failAt) {}
    void Finish(int index, int& item) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(30 * (index % 7)));
        ++finished_;
        if (index == failAt_)
            throw std::runtime_error("finishing " + std::to_string(index));
        item += 1;
    }

private:
    std::atomic<int>& finished_;
    int failAt_;
};

class CountingSquares : public Squares {
public:
    CountingSquares(std::mutex& mutex, std::set<std::thread::id>& threads, int count, Counters& run)
        : Squares(count, run.made, run.ahead, run.taken, -1)
    {
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
};

TEST(OrderedWorkers, TwoStepsComeInOrderWithFewerProducers)
{
    struct Case {
        int workers;
        int producers;
    };
    for (const Case c : {Case{1, 1}, Case{4, 1}, Case{5, 3}, Case{8, 4}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.producers << " producing");
        Counters run;
        std::atomic<int> finished{0};
        std::mutex mutex;
        std::set<std::thread::id> producing;
        const int count = 80;
        {
            Workers pool(
                count, c.workers, c.producers, 2 * c.workers,
                [&] { return std::make_unique<CountingSquares>(mutex, producing, count, run); },
                [&] { return std::make_unique<PlusOne>(finished, -1); });
            for (int i = 1; i <= count; ++i) {
                ASSERT_EQ(pool.Take(), i * i + 1);
                run.taken = i + 1;
            }
        }
        EXPECT_EQ(run.made, count);
        EXPECT_EQ(finished, count);
        EXPECT_LE(run.ahead, 2 * c.workers);
        EXPECT_LE(int(producing.size()), c.producers);
    }
}

// The process may start fewer threads than asked (its thread limit): those that start
// do all the work, the first of them producing, and with none the consumer makes each
// item itself; an error still comes out at its item.
TEST(OrderedWorkers, ThreadsThatCannotStartAreDoneWithout)
{
    for (const int startable : {0, 1, 2}) {
        for (const int failAt : {-1, 9}) {
            SCOPED_TRACE(testing::Message() << startable << " threads start, failing at " << failAt);
            Counters run;
            std::atomic<int> finished{0};
            std::mutex mutex;
            std::set<std::thread::id> producing;
            int started = 0;
            const int count = 30;
            Workers pool(
                count, 6, 2, 12, [&] { return std::make_unique<CountingSquares>(mutex, producing, count, run); },
                [&] { return std::make_unique<PlusOne>(finished, failAt); },
                [&](std::function<void()> body) {
                    if (started == startable)
                        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                    ++started;
                    return std::thread(std::move(body));
                });
            const int last = failAt < 0 ? count : failAt - 1;
            for (int i = 1; i <= last; ++i) {
                ASSERT_EQ(pool.Take(), i * i + 1);
                run.taken = i + 1;
            }
            if (failAt > 0)
                EXPECT_THROW(pool.Take(), std::runtime_error);
            else
                EXPECT_EQ(finished, count);
            const std::lock_guard lock(mutex);
            ASSERT_GE(producing.size(), 1u);
            EXPECT_LE(int(producing.size()), std::max(1, startable));
            EXPECT_EQ(producing.count(std::this_thread::get_id()), startable == 0 ? 1u : 0u);
        }
    }
}

TEST(OrderedWorkers, AnErrorOfTheSecondStepComesOutAtItsItem)
{
    Counters run;
    std::atomic<int> finished{0};
    const int count = 40;
    Workers pool(
        count, 6, 2, 12, [&] { return std::make_unique<Squares>(count, run.made, run.ahead, run.taken, -1); },
        [&] { return std::make_unique<PlusOne>(finished, 23); });
    for (int i = 1; i < 23; ++i)
        ASSERT_EQ(pool.Take(), i * i + 1);
    try {
        pool.Take();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "finishing 23");
    }
}

// A packing error raised on a worker thread reaches the one taking the page as the
// writer's own error.
TEST(OrderedWorkers, PackingErrorOfAWorkerReachesTheCaller)
{
    class Packer : public TOrderedWorkers<QByteArray>::TWorker {
    public:
        QByteArray Produce(int index) override
        {
            // Page 3 is 602 pixels wide: not a multiple of 8, so not packable at 1 bit.
            const int width = index == 3 ? 602 : 600;
            const std::vector<uint8_t> greys(size_t(width) * 8, 255);
            static const std::array<uint8_t, 256> white{};
            QByteArray out;
            if (EncodeGreys(encoder_, {greys.data(), size_t(width), width, 8, &white}, 1, out) == 0)
                RaiseWolfError(QStringLiteral("Bad input image!"));
            return out;
        }

    private:
        TLzssEncoder encoder_;
    };
    TOrderedWorkers<QByteArray> pool(6, 3, 6, [] { return std::make_unique<Packer>(); });
    EXPECT_FALSE(pool.Take().isEmpty());
    EXPECT_FALSE(pool.Take().isEmpty());
    try {
        pool.Take();
        FAIL() << "no error";
    } catch (const EWolf& e) {
        EXPECT_EQ(e.message(), "Bad input image!");
    }
}

} // namespace
