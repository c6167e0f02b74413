/*
 * Tasks that throw are run through startBackgroundTask, and each must end as exactly one logged
 * warning while the caller's wait on the future finishes without an exception.
 */
#include "application/BackgroundTask.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

struct ThrowCase {
    std::function<void()> task;
    const char* warning;
};

TEST(BackgroundTask, WhatItThrowsIsLoggedThereAndNeverReachesTheOneWhoWaits)
{
    // The thrown int carries no message to quote, so its warning stops after "failed", without the
    // colon.
    const ThrowCase cases[] = {
        {[] { throw std::bad_alloc(); }, "Loading failed: not enough memory"},
        {[] { throw std::runtime_error("no certificates"); }, "Loading failed: no certificates"},
        {[] { throw 7; }, "Loading failed"},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.warning);
        const Vemra::Testing::LogCapture log;
        QFuture<void> future = Vemra::startBackgroundTask("Loading", c.task);
        // Waiting first lets the task end before the log is read.
        EXPECT_NO_THROW(future.waitForFinished());
        const std::vector<Vemra::Testing::LogLine> warnings = log.of(QtWarningMsg);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text, QString::fromLatin1(c.warning));
    }
}

} // namespace
