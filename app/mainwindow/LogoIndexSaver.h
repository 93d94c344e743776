#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QTimer>

#include "LogoIndexFile.h"
#include "LogoTree.h"
#include "PromptService.h"
#include "XMLSource.h"

namespace vantorel {

// Keeps the logo index in step with the tree while the program runs, so that a crash or a kill
// loses no folder and no logo. A change of a record's fields arms a short timer: a burst of them
// (a frame drag) gives one write, at most about kDelayMs after the first. A change of the entries
// on disk (a node added, removed or renamed) is handed over at once, before the command goes on
// to show anything, so that disk and index disagree no longer than the write itself.
//
// The UI thread, which owns the tree, only copies the records; a worker of its own builds the text
// and writes and flushes the file, whose time the disk decides, so the window never waits for
// it. A write that fails is tried again by the worker, sooner first and then every
// kMaxRetryDelayMs, until it is written or a newer state replaces it.
class TLogoIndexSaver : public QObject {
    Q_OBJECT

public:
    static constexpr int kDelayMs = 300;
    static constexpr int kFirstRetryDelayMs = 250;
    static constexpr int kMaxRetryDelayMs = 4000;

    // Puts index text in place in the program folder (WriteLogoDirectoryText's contract, the
    // damaged file already set aside); tests give one that fails.
    using TWriter = std::function<std::string(const std::string &programFolder, const std::string &text)>;

    explicit TLogoIndexSaver(TLogoTree &tree, TWriter writer = WriteIndexText);
    // Waits for a write under way; a change not yet written is dropped (no orderly end).
    ~TLogoIndexSaver() override;

    // The index file could not be read whole: the first write keeps a copy of it first.
    void SetDamaged(bool damaged);
    // The tree changed: fields of records are written after the delay, entries at once.
    void Changed(TLogoTreeChange change = TLogoTreeChange::Fields);
    // Whether a change has not reached the file yet.
    bool Pending() const;

    // The shut-down's write: drops the timer, waits for a write under way and writes the tree now,
    // on this thread, telling a failure in a box. Returns whether the file was written.
    bool SaveNow(TPromptService &prompts);

signals:
    // A write of the worker has ended, the file written or not.
    void WriteEnded(bool written);
    // The first failed write after a written one (or the first of all): the reason, once for a run
    // of failures that the worker keeps retrying.
    void WriteFailed(const QString &reason);

private:
    static std::string WriteIndexText(const std::string &programFolder, const std::string &text)
    {
        return WriteLogoDirectoryText(programFolder, text, false);
    }
    // Copies the tree for the worker and wakes it.
    void HandOver();
    void RunWorker();
    void StopWorker();

    TLogoTree &FTree;
    const TWriter FWriter;
    QTimer FTimer;
    // Used by the worker only, and by SaveNow once the worker has ended. Its own document: the
    // window's may be held by a reader that shows a box.
    TXMLSource FXML;
    std::thread FWorker;

    // Shared with the worker.
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::optional<TLogoIndexEntries> FNext; // the newest state not yet taken by the worker
    bool FWriting = false;                  // the worker holds a state not yet written
    bool FStop = false;
    bool FSetAsideFirst = false;
};

} // namespace vantorel
