#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Bitmap.h"

namespace vantorel {

// Decodes the picture of the logo being selected on a thread of its own, so that the window
// keeps answering while a photo decodes. Only the newest request counts: a new one abandons the
// one before, whose decode stops at its next rows (JPEG and PNG) and whose result is dropped.
// One decode runs at a time, so two photos are never decoded at once.
class TPictureLoader {
public:
    struct TResult {
        std::uint64_t Ticket = 0;
        std::string FileName;
        std::shared_ptr<const TBitmap> Picture; // null when the read failed
        std::exception_ptr Error;               // the read's failure, as the reader raised it
    };

    // finished runs on the loader's thread whenever a result waits to be taken; it only hands
    // the news over to the thread that takes it.
    explicit TPictureLoader(std::function<void()> finished);
    // Abandons the decode under way and waits for its thread.
    ~TPictureLoader();
    TPictureLoader(const TPictureLoader &) = delete;
    TPictureLoader &operator=(const TPictureLoader &) = delete;

    // Starts reading the file through the picture cache, abandoning any earlier request; returns
    // the request's ticket.
    std::uint64_t Start(std::string fileName);
    // Abandons the request under way, if any.
    void Abandon();
    // The result of the ticket's request once its read has ended; nothing before, or for a
    // request abandoned since.
    std::optional<TResult> Take(std::uint64_t ticket);
    // Waits for the ticket's request, which must be the newest, to end and returns its result.
    TResult Wait(std::uint64_t ticket);

    // Whether a picture is worth reading off the window's thread: the cache does not hold it and
    // its file is large enough for its decode to take more than a moment.
    static bool WorthLoadingAside(const std::string &fileName);
    static constexpr std::int64_t kAsideFromBytes = std::int64_t(1) << 20;
    // Tests load every picture aside with 0.
    static void SetAsideFromBytes(std::int64_t bytes);

private:
    void Run();

    std::function<void()> FFinished;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::atomic<std::uint64_t> FNewest{0}; // the ticket that counts; 0 or a newer one abandons
    std::uint64_t FQueued = 0;             // a ticket not yet begun, with its file
    std::string FQueuedFile;
    std::optional<TResult> FResult;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace vantorel
