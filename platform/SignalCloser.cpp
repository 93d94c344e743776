#include "SignalCloser.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

namespace {

// A closed terminal or a logout (SIGHUP) ends the program as a termination does.
const int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};

extern "C" void OnCloseSignal(int)
{
    // The signal may come between a failed call and the reading of its errno; a write to a full
    // pipe (one request is as good as many) would change it.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSignalCloser::TSignalCloser(QObject *parent) : QObject(parent)
{
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalCloser::Drain);

    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kCloseSignals) {
        struct sigaction old {};
        // Started under nohup, the program is meant to outlive its terminal.
        if (signal == SIGHUP && ::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TSignalCloser::~TSignalCloser()
{
    for (const int signal : kCloseSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == OnCloseSignal)
            std::signal(signal, SIG_DFL);
    }
}

void TSignalCloser::Drain()
{
    char buffer[64];
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    emit CloseRequested();
}

} // namespace vantorel
