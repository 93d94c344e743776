#include "SignalCloser.h"
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
// A request that finds the pipe full (no event loop drains it here) leaves the interrupted errno.
TEST(SignalCloser, ARequestKeepsErrno)
{
    vantorel::TSignalCloser closer;
    for (int i = 0; i < (1 << 17); ++i)
        std::raise(SIGINT);
    errno = EDOM;
    std::raise(SIGINT);
    EXPECT_EQ(errno, EDOM);
}
