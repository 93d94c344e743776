// Keeps every thread of the helper cancellable only at cancellation points.
//
// SANE's reader threads (sanei_thread, built with POSIX threads) switch themselves to asynchronous
// cancellation, and the driver cancels its reader as soon as the last byte of a frame is read,
// while the reader may still be in free() or in the loader. Cancelled there, it dies holding that
// lock: its own exit, or the driver's next call, then waits for it for ever, and the scan falls
// silent. Deferred, the reader ends at its next write or sleep, or by itself once it is done,
// which is all its driver waits for. The helper exports this definition so that the drivers it
// loads call it in place of the C library's.
//
// The cost: a driver whose reader thread loops without ever reaching a cancellation point (no
// read, write, sleep or wait) is no longer stopped by its cancel. Its sane_cancel then waits for
// the reader until the manager's cancel time (2 s) runs out and ends the helper, so each of its
// scans costs those 2 s and a new helper (sane_init and the device's open) for the next request.
#include <dlfcn.h>
#include <pthread.h>

namespace {

using TSetCancelType = int (*)(int, int *);

TSetCancelType Resolve() { return reinterpret_cast<TSetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype")); }

// The C library's function, resolved when the helper starts, on its main thread: resolved at the
// first call instead, dlsym would run on a driver's reader thread, perhaps while that thread
// holds the loader's lock or is about to be cancelled.
const TSetCancelType GLibrarySetCancelType = Resolve();

} // namespace

extern "C" int pthread_setcanceltype(int type, int *oldtype)
{
    // A library's own start may come before ours: it finds the function the slow way.
    const TSetCancelType library = GLibrarySetCancelType ? GLibrarySetCancelType : Resolve();
    return library(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
