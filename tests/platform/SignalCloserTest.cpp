#include "SignalCloser.h"

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// A request to end that comes between a failed call and the reading of its errno leaves errno be,
// also once the pipe that carries the requests is full.
TEST(SignalCloser, ARequestKeepsErrno)
{
    TSignalCloser closer;
    for (int i = 0; i < (1 << 17); ++i) // more than a pipe holds; no event loop drains it here
        std::raise(SIGINT);
    errno = EDOM;
    std::raise(SIGINT);
    EXPECT_EQ(errno, EDOM);
}

} // namespace
} // namespace vantorel
