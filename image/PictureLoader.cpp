/*
 * Decodes the newest requested file through the shared picture cache on one worker thread. Start
 * and Abandon raise FNewest under FLock; Run takes the queued ticket, decodes with the lock
 * released, and posts a result only while its ticket is still the newest. Take or Wait then hands
 * that result to the caller by ticket.
 */
#include "PictureLoader.h"

#include <utility>

#include <sys/stat.h>

#include "ImageCodecs.h"
#include "PictureCache.h"

namespace vantorel {

namespace {

std::atomic<std::int64_t> GAsideFromBytes{TPictureLoader::kAsideFromBytes};

} // namespace

TPictureLoader::TPictureLoader(std::function<void()> finished) : FFinished(std::move(finished))
{
    // Started in the body, after every member is initialised, because Run reads them at once.
    FThread = std::thread([this] { Run(); });
}

TPictureLoader::~TPictureLoader()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
        // Raising FNewest makes the running decode's abandon check true, so join need not wait for
        // a long decode to finish.
        ++FNewest;
    }
    FChanged.notify_all();
    FThread.join();
}

std::uint64_t TPictureLoader::Start(std::string fileName)
{
    std::uint64_t ticket = 0;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        // Tickets start at 1, so an FQueued of 0 means nothing is queued; overwriting FQueued
        // drops an earlier request that has not begun.
        ticket = ++FNewest;
        FQueued = ticket;
        FQueuedFile = std::move(fileName);
        // A result not yet taken belongs to an older ticket, so it is dropped.
        FResult.reset();
    }
    FChanged.notify_all();
    return ticket;
}

void TPictureLoader::Abandon()
{
    const std::lock_guard<std::mutex> lock(FLock);
    ++FNewest;
    FQueued = 0;
    FResult.reset();
}

std::optional<TPictureLoader::TResult> TPictureLoader::Take(std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(FLock);
    if (!FResult || FResult->Ticket != ticket)
        return std::nullopt;
    std::optional<TResult> result = std::move(FResult);
    FResult.reset();
    return result;
}

TPictureLoader::TResult TPictureLoader::Wait(std::uint64_t ticket)
{
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [&] { return FResult && FResult->Ticket == ticket; });
    TResult result = std::move(*FResult);
    FResult.reset();
    return result;
}

void TPictureLoader::Run()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FChanged.wait(lock, [&] { return FStopping || FQueued != 0; });
        if (FStopping)
            return;
        TResult result;
        result.Ticket = std::exchange(FQueued, 0);
        result.FileName = std::move(FQueuedFile);
        lock.unlock();
        const std::uint64_t ticket = result.Ticket;
        try {
            // FNewest is atomic because this check runs while the worker does not hold FLock.
            result.Picture = PictureCache().Read(result.FileName, [this, ticket] { return FNewest.load() != ticket; });
        } catch (const EDecodeAbandoned &) {
        } catch (...) {
            result.Error = std::current_exception();
        }
        lock.lock();
        // An abandoned decode ends with neither picture nor error, since EDecodeAbandoned is
        // caught without being kept.
        if (FNewest.load() != ticket || (!result.Picture && !result.Error))
            continue; // abandoned: nobody waits for it
        FResult = std::move(result);
        FChanged.notify_all();
        // Unlocked so that FFinished, or a thread it wakes, can call Take without deadlocking.
        lock.unlock();
        FFinished();
        lock.lock();
    }
}

bool TPictureLoader::WorthLoadingAside(const std::string &fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::int64_t>(info.st_size) >= GAsideFromBytes && !PictureCache().Holds(fileName);
}

void TPictureLoader::SetAsideFromBytes(std::int64_t bytes) { GAsideFromBytes = bytes; }

} // namespace vantorel
