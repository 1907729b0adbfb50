// The open-file limit the program takes at start.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "shell/OpenFileLimit.h"

// Lowers the process's soft limit to 64, calls RaiseOpenFileLimit, then compares both the limit in
// force and the returned number with the saved hard limit, restoring the old limits before it
// checks.
TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardLimit)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 64)
        GTEST_SKIP() << "hard limit too low to lower the soft one";
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const uint64_t result = RaiseOpenFileLimit();
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    EXPECT_EQ(result, static_cast<uint64_t>(saved.rlim_max));
}
