// The writers' pipeline when the system gives it no thread: the calling thread makes every
// item, in order, and a maker's failure still reaches the caller.

#include "OrderedPipeline.h"

#include "testsupport/ThreadRefusal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace Vemra::Host::detail {
namespace {

// Runs two pipelines in a child process under refused threads and folds what they report into one
// exit status, which must be 0. The first checks that results come back item by item; the second
// checks that a maker's exception makes take return false and is then rethrown by finish. Both
// live in inner scopes, so each is destroyed before the next step.
TEST(OrderedPipeline, TheCallingThreadMakesTheItemsWhenTheSystemRefusesThreads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give up the right to start threads";
    // This style starts the child by running the test program afresh, so it inherits no half-used
    // threads from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Vemra::Testing::exitRefusingThreads([] {
            bool inOrder = true;
            {
                OrderedPipeline<std::size_t> pipeline(50, 4, [] { return [](std::size_t item) { return item * 3; }; });
                for (std::size_t item = 0; item < 50; ++item) {
                    std::size_t result = 0;
                    // Once one item is wrong, the && chain calls take no more and the flag stays
                    // false.
                    inOrder = inOrder && pipeline.take(item, result) && result == item * 3;
                }
                pipeline.finish();
            }
            bool failureReported = false;
            {
                OrderedPipeline<int> pipeline(5, 4, [] {
                    return [](std::size_t item) -> int {
                        // Two good items come before the failure, and two more would follow it.
                        if (item == 2)
                            throw std::runtime_error("item 2");
                        return int(item);
                    };
                });
                int result = 0;
                const bool firstTwo = pipeline.take(0, result) && pipeline.take(1, result);
                const bool third = pipeline.take(2, result);
                try {
                    pipeline.finish();
                } catch (const std::runtime_error& e) {
                    // The exact text shows that the maker's own exception arrived, not some other
                    // runtime_error.
                    failureReported = firstTwo && !third && std::string(e.what()) == "item 2";
                }
            }
            return inOrder && failureReported;
        }),
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Vemra::Host::detail
