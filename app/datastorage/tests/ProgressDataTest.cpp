/*
 * Drives a progress record from one thread and then from many, checking the fraction it publishes
 * in value. The calls have an order: nextStage opens a share of the current level, setTotal starts
 * a count for it, and step adds to that count and publishes. A ProgressStage guard opens a level
 * inside the current stage and counts that stage finished when it is destroyed. Cancel hooks and
 * the weights that become stage fractions are tested beside this.
 */
#include "datastorage/ProgressData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Vemra::DataStorage::ProgressData;

namespace {

TEST(ProgressData, StepsPublishTheLevelFraction)
{
    ProgressData p;
    p.setTotal(4);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 0.25);
    p.step(2);
    EXPECT_DOUBLE_EQ(p.value.load(), 0.75);
}

TEST(ProgressData, NonPositiveTotalPublishesTheAccumulatedPart)
{
    // The first stage completes its 0.4, and that amount is what stays visible while the second
    // stage has a total of 0 or -3: steps against such a total add nothing.
    ProgressData p;
    p.nextStage(0.4);
    p.setTotal(2);
    p.step(2);
    p.nextStage(0.6); // banks 0.4
    p.setTotal(0);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 0.4);
    p.setTotal(-3);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 0.4);
}

TEST(ProgressData, MoreStepsThanTotalStayWithinTheLevel)
{
    ProgressData p;
    ProgressStage top(&p);
    p.nextStage(0.5);
    {
        ProgressStage sub(&p);
        // Five steps of two would give 2.5 times the share; the fraction is held at 1, so the sub
        // level publishes the full 0.5 of its parent stage.
        p.setTotal(2);
        p.step(5);
        EXPECT_DOUBLE_EQ(p.value.load(), 0.5);
    }
}

TEST(ProgressData, NextStageIsCutToWhatTheLevelHasLeft)
{
    ProgressData p;
    p.nextStage(0.5);
    p.setTotal(1);
    p.step();
    // Half of the level is used, so 0.7 is cut to the remaining 0.5 and one step of one reaches
    // 1.0.
    p.nextStage(0.7);
    p.setTotal(1);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 1.0);
    // A new total restarts the count inside the same stage: 0.5 banked + 0.5 * 1/2 = 0.75, so the
    // value can go down.
    p.setTotal(2);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 0.75);
}

TEST(ProgressData, UncountedStageAddsNothingButAGuardCountsItFinished)
{
    ProgressData p;
    ProgressStage top(&p);
    p.nextStage(0.3);
    p.nextStage(0.2); // nothing counted: accumulated stays 0
    p.setTotal(1);
    p.step();
    EXPECT_DOUBLE_EQ(p.value.load(), 0.2);

    // The same uncounted 0.3 stage, but with a guard living in it: the guard's end banks the 0.3,
    // and 0.3 + 0.7 * 1/1 gives 1.0.
    ProgressData q;
    ProgressStage qtop(&q);
    q.nextStage(0.3);
    { ProgressStage sub(&q); }
    q.nextStage(0.7);
    q.setTotal(1);
    q.step();
    EXPECT_DOUBLE_EQ(q.value.load(), 1.0);
}

TEST(ProgressData, NestedLevelsFollowTheWorkedExample)
{
    ProgressData p;
    p.reset();
    {
        ProgressStage job(&p);
        p.nextStage(0.1);
        {
            ProgressStage denoise(&p);
            p.setTotal(10);
            for (int i = 0; i < 10; ++i)
                p.step();
        }
        EXPECT_NEAR(p.value.load(), 0.1, 1e-12);
        p.nextStage(0.9);
        {
            ProgressStage neural(&p);
            p.setTotal(4);
            p.step(2);
            // 0.1 banked by the finished stage plus 0.9 * 2/4. Sums of such fractions are inexact
            // in binary, hence the tolerance.
            EXPECT_NEAR(p.value.load(), 0.1 + 0.45, 1e-12);
            p.step(2);
        }
        EXPECT_NEAR(p.value.load(), 1.0, 1e-12);
    }
    // The whole-level guard left accumulated at 0: the top level counts from its start again.
    p.nextStage(0.5);
    p.setTotal(1);
    p.step();
    EXPECT_NEAR(p.value.load(), 0.5, 1e-12);
}

TEST(ProgressData, ResetClearsAllButBusyAndDisplayRange)
{
    ProgressData p;
    p.busy = true;
    p.displayMin = 5;
    p.displaySpan = 10000;
    p.cancel();
    p.setTotal(2);
    p.step();
    p.reset();
    EXPECT_TRUE(p.busy.load());
    EXPECT_FALSE(p.isCanceled());
    EXPECT_EQ(p.value.load(), 0.0);
    EXPECT_EQ(p.total(), 0);
    EXPECT_EQ(p.displayMin.load(), 5);
    EXPECT_EQ(p.displaySpan.load(), 10000);
}

TEST(ProgressData, DisplayRoundsHalfAwayFromZero)
{
    ProgressData p;
    p.displayMin = 10;
    p.displaySpan = 100;
    // 10 + 12.5 = 22.5 is exact in binary, so the expected 23 tells rounding away from zero from
    // rounding to even, which would give 22.
    p.value = 0.125; // 12.5
    EXPECT_EQ(p.displayPosition(), 23);
}

TEST(ProgressData, FlatRecordIgnoresStages)
{
    // If stages counted, the result would be 0.1 * 3/4 = 0.075; the flat record publishes the
    // plain 3/4.
    ProgressData p(true);
    ProgressStage guard(&p);
    p.nextStage(0.1);
    p.setTotal(4);
    p.step(3);
    EXPECT_DOUBLE_EQ(p.value.load(), 0.75);
}

// Workers step while a poller reads and the job thread changes stages between loops;
// run under ThreadSanitizer this proves the lock-free steps race-free.
// A cancel calls every hook living on the record once, on the cancelling thread; a hook made on
// a record already cancelled is called at once; a hook that is gone is not called.
TEST(ProgressData, CancelCallsTheLivingHooksOnce)
{
    ProgressData p;
    int first = 0;
    int second = 0;
    int gone = 0;
    {
        // Destroyed at the end of this block, before the cancel, so gone must stay 0.
        const Vemra::DataStorage::CancelHook ended(&p, [&] { ++gone; });
    }
    const Vemra::DataStorage::CancelHook a(&p, [&] { ++first; });
    const Vemra::DataStorage::CancelHook b(&p, [&] { ++second; });
    EXPECT_EQ(first + second, 0);
    p.cancel();
    p.cancel();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(gone, 0);
    int late = 0;
    const Vemra::DataStorage::CancelHook afterwards(&p, [&] { ++late; });
    EXPECT_EQ(late, 1);
    const Vemra::DataStorage::CancelHook none(nullptr, [&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(ProgressData, ConcurrentStepsAndPollsAreRaceFree)
{
    ProgressData p;
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        double last = 0;
        while (!stop.load()) {
            last = p.value.load();
            (void)p.busy.load();
        }
        EXPECT_GE(last, 0.0);
    });
    {
        ProgressStage job(&p);
        for (int stage = 0; stage < 4; ++stage) {
            p.nextStage(0.25);
            ProgressStage sub(&p);
            p.setTotal(8 * 500);
            std::vector<std::thread> workers;
            for (int t = 0; t < 8; ++t)
                workers.emplace_back([&] {
                    for (int i = 0; i < 500 && !p.isCanceled(); ++i)
                        p.step();
                });
            // The workers are joined before done() is read and before sub ends, so no step runs
            // while the stage changes.
            for (auto& w : workers)
                w.join();
            EXPECT_EQ(p.done(), 8 * 500);
        }
    }
    stop = true;
    poller.join();
    EXPECT_LE(p.value.load(), 1.0 + 1e-12);
}

// When the last steps of a loop race, a step that read an older count must not have the
// final word: once every worker is done the record shows the whole loop.
TEST(ProgressData, RacingLastStepsLeaveTheFinalCount)
{
    constexpr int Workers = 8;
    for (int round = 0; round < 300; ++round) {
        ProgressData p;
        ProgressStage job(&p);
        p.setTotal(Workers);
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < Workers; ++t)
            workers.emplace_back([&] {
                // A spin barrier: no worker steps until all eight have arrived, which makes the
                // steps collide as closely as possible.
                ready.fetch_add(1);
                while (ready.load() < Workers) {
                }
                p.step();
            });
        // Joining comes before the ASSERT, which leaves the test on failure; destroying a joinable
        // std::thread on that path would terminate the program.
        for (auto& w : workers)
            w.join();
        ASSERT_DOUBLE_EQ(p.value.load(), 1.0) << "round " << round;
    }
}

TEST(StageWeights, FractionsFollowTheWeights)
{
    struct Case {
        std::vector<std::pair<QString, double>> weights;
        QString name;
        double expected;
    };
    // A fraction is the size of the weight over the sum of sizes, so -1 beside 3 gives 1/4. A zero
    // sum, an empty list and an unknown name give 0. A repeated name counts twice in the sum but
    // yields the share of one entry, 1/2.
    const Case cases[] = {
        {{{"a", 0.1}, {"b", 0.9}}, "a", 0.1},
        {{{"a", 0.1}, {"b", 0.9}}, "b", 0.9},
        {{{"a", 0.0}, {"b", 0.0}}, "a", 0.0},
        {{{"a", -1.0}, {"b", 3.0}}, "a", 0.25},
        {{{"a", 1.0}}, "missing", 0.0},
        {{}, "a", 0.0},
        {{{"a", 1.0}, {"a", 1.0}}, "a", 0.5},
    };
    for (const Case& c : cases) {
        StageWeights w;
        for (const auto& [name, weight] : c.weights)
            w.add(name, weight);
        EXPECT_DOUBLE_EQ(w.fraction(c.name), c.expected) << c.name.toStdString();
    }
}

} // namespace
