/*
 * Raises SIGINT many times with nothing draining the pipe, then checks one more raise leaves errno
 * untouched.
 */
#include "SignalCloser.h"
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
TEST(SignalCloser, ARequestThatFindsThePipeFullLeavesErrno) // no event loop drains it here
{
    vantorel::TSignalCloser closer;
    for (int i = 0; i < (1 << 17); ++i)
        std::raise(SIGINT);
    errno = EDOM;
    std::raise(SIGINT);
    EXPECT_EQ(errno, EDOM);
}
