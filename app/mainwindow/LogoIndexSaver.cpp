#include "LogoIndexSaver.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include <QMetaObject>

#include "LogCategories.h"

namespace vantorel {

TLogoIndexSaver::TLogoIndexSaver(TLogoTree &tree, TWriter writer) : FTree(tree), FWriter(std::move(writer))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(kDelayMs);
    connect(&FTimer, &QTimer::timeout, this, &TLogoIndexSaver::HandOver);
}

TLogoIndexSaver::~TLogoIndexSaver()
{
    FTimer.stop();
    StopWorker();
}

void TLogoIndexSaver::SetDamaged(bool damaged)
{
    const std::lock_guard lock(FMutex);
    FSetAsideFirst = damaged;
}

void TLogoIndexSaver::Changed(TLogoTreeChange change)
{
    if (change == TLogoTreeChange::Entries)
        HandOver();
    // Not restarted by later changes, so a long drag is still written while it goes on.
    else if (!FTimer.isActive())
        FTimer.start();
}

bool TLogoIndexSaver::Pending() const
{
    const std::lock_guard lock(FMutex);
    return FTimer.isActive() || FNext || FWriting;
}

void TLogoIndexSaver::HandOver()
{
    FTimer.stop();
    // A copy of the records is all the UI thread does: the text of a large library takes longer
    // than a frame to build.
    std::optional<TLogoIndexEntries> entries;
    try {
        entries = LogoDirectoryEntries(FTree);
    } catch (const std::exception &e) {
        // Out of memory, say: the change waits for the next one or the end.
        qCWarning(lcFiles) << "The logo index is not saved:" << e.what();
        return;
    }
    {
        const std::lock_guard lock(FMutex);
        FNext = std::move(entries);
    }
    FWake.notify_one();
    if (FWorker.joinable())
        return;
    try {
        FWorker = std::thread(&TLogoIndexSaver::RunWorker, this);
    } catch (const std::system_error &e) {
        // No thread to be had: the state waits for the next change or the end.
        qCWarning(lcFiles) << "The logo index is not saved:" << e.what();
    }
}

void TLogoIndexSaver::RunWorker()
{
    const std::string folder = FTree.ProgramFolder();
    std::unique_lock lock(FMutex);
    std::optional<TLogoIndexEntries> failed; // tried again after the delay unless a newer state comes
    bool failing = false;
    auto retryDelay = std::chrono::milliseconds(kFirstRetryDelayMs);
    const auto ready = [this] { return FStop || FNext; };
    for (;;) {
        if (failed)
            FWake.wait_for(lock, retryDelay, ready);
        else
            FWake.wait(lock, ready);
        if (FStop)
            return;
        TLogoIndexEntries entries = FNext ? std::move(*FNext) : std::move(*failed);
        FNext.reset();
        failed.reset();
        FWriting = true;
        const bool setAsideFirst = FSetAsideFirst;
        lock.unlock();

        std::string failure;
        try {
            const std::string text = LogoDirectoryText(entries, FXML);
            // Set aside once, not at every retry: a write that keeps failing for want of space
            // would fill the disk with copies of the damaged file.
            if (setAsideFirst)
                failure = KeepDamagedLogoDirectory(folder);
            if (setAsideFirst && failure.empty()) {
                const std::lock_guard setAside(FMutex);
                FSetAsideFirst = false;
            }
            if (failure.empty())
                failure = FWriter(folder, text);
        } catch (const std::exception &e) {
            // Out of memory, say: the write failed, which must not end the program.
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        QString reason;
        if (!failure.empty()) {
            qCWarning(lcFiles).noquote() << "The logo index is not saved:" << QString::fromStdString(failure);
            if (!failing)
                reason = QString::fromStdString(failure);
            retryDelay = failing ? std::min(2 * retryDelay, std::chrono::milliseconds(kMaxRetryDelayMs))
                                 : std::chrono::milliseconds(kFirstRetryDelayMs);
        }
        const bool written = failure.empty();
        failing = !written;

        lock.lock();
        if (written)
            FWriting = false;
        else if (!FNext)
            failed = std::move(entries);
        // The destructor waits for this thread, so the object is still there to take the call.
        QMetaObject::invokeMethod(
            this,
            [this, written, reason] {
                if (!reason.isEmpty())
                    emit WriteFailed(reason);
                emit WriteEnded(written);
            },
            Qt::QueuedConnection);
    }
}

void TLogoIndexSaver::StopWorker()
{
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_one();
    if (FWorker.joinable())
        FWorker.join();
    const std::lock_guard lock(FMutex);
    FStop = false;
    FWriting = false;
    FNext.reset();
}

bool TLogoIndexSaver::SaveNow(TPromptService &prompts)
{
    FTimer.stop();
    StopWorker();
    bool setAsideFirst = false;
    {
        const std::lock_guard lock(FMutex);
        setAsideFirst = FSetAsideFirst;
    }
    const bool saved = SaveLogoDirectory(FTree, FXML, prompts, setAsideFirst);
    if (saved) {
        const std::lock_guard lock(FMutex);
        FSetAsideFirst = false;
    } else {
        FTimer.start(); // and on in the background for as long as the program runs
    }
    return saved;
}

} // namespace vantorel
