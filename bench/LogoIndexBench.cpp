// Reading and writing the logo index of a large library: 10,000 logos in 200 folders, with every
// file present on disk so that the reader keeps each entry. Each should take well under 0.2 s; the
// part of a write while the program runs that holds the UI thread (BM_IndexWriteOnUIThread) well
// under a frame, 16 ms.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <benchmark/benchmark.h>

#include "LogoIndexFile.h"
#include "LogoIndexSaver.h"
#include "TestSupport.h"
#include "WindowBenchMain.h"

namespace vantorel {
namespace {

constexpr int kFolders = 200;
constexpr int kLogosPerFolder = 50;

// One program folder with the library on disk and its index written, shared by both timings.
struct TLibrary {
    test::TTempDir Dir;
    TLogoTree Tree{Dir.Path()};

    TLibrary()
    {
        Tree.CreateRootNode();
        for (int f = 0; f < kFolders; ++f) {
            TLogoNode *folder =
                Tree.AddChild(Tree.Root(), std::make_unique<TLogoDirObject>(nkFolder, "Folder " + std::to_string(f)));
            for (int l = 0; l < kLogosPerFolder; ++l) {
                auto record = std::make_unique<TLogoDirObject>(nkLogo, "logo " + std::to_string(l) + ".jpg");
                record->FrameLeft = l;
                record->PhoneMakeId = f % 7;
                record->UploadURL = "http://example.com/logos?id=" + std::to_string(f * kLogosPerFolder + l);
                Tree.AddChild(folder, std::move(record));
            }
            // Creates the folder and, in it, one empty file per logo.
            for (int l = 0; l < kLogosPerFolder; ++l)
                test::WriteFile(Tree.GetNodePath(folder->Item(l)), "");
        }
    }
};

TLibrary &Library()
{
    static TLibrary library;
    return library;
}

void BM_SaveLogoDirectory(benchmark::State &state)
{
    TLibrary &library = Library();
    TXMLSource xml;
    TScriptedPromptService prompts;
    for (auto _ : state)
        SaveLogoDirectory(library.Tree, xml, prompts);
    if (!prompts.Texts().empty())
        state.SkipWithError(prompts.Texts().front().c_str());
}

// The two halves of a save: the document built, and the file written with its flush to the disk.
void BM_LogoDirectoryText(benchmark::State &state)
{
    TLibrary &library = Library();
    TXMLSource xml;
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = LogoDirectoryText(library.Tree, xml).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WriteLogoDirectoryText(benchmark::State &state)
{
    TLibrary &library = Library();
    TXMLSource xml;
    const std::string text = LogoDirectoryText(library.Tree, xml);
    for (auto _ : state) {
        const std::string failure = WriteLogoDirectoryText(library.Dir.Path(), text, false);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}

void BM_LoadLogoDirectory(benchmark::State &state)
{
    TLibrary &library = Library();
    TXMLSource xml;
    TScriptedPromptService prompts;
    SaveLogoDirectory(library.Tree, xml, prompts);
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TLogoTree>(library.Dir.Path());
        tree->CreateRootNode();
        state.ResumeTiming();

        LoadLogoDirectory(*tree, xml, prompts);

        state.PauseTiming();
        nodes = tree->Root()->Count();
        for (int i = 0; i < tree->Root()->Count(); ++i)
            nodes += tree->Root()->Item(i)->Count();
        tree.reset();
        state.ResumeTiming();
    }
    if (!prompts.Texts().empty())
        state.SkipWithError(prompts.Texts().front().c_str());
    else if (nodes != kFolders * (kLogosPerFolder + 1))
        state.SkipWithError("the index lost entries");
    state.counters["nodes"] = nodes;
}

// One delayed write of the running program, as a frame drag makes them: the time the saver's timer
// holds the event loop, on the UI thread; the rest of the write runs on the saver's worker.
void BM_IndexWriteOnUIThread(benchmark::State &state)
{
    TLibrary &library = Library();
    TLogoIndexSaver saver(library.Tree);
    QSignalSpy ended(&saver, &TLogoIndexSaver::WriteEnded);
    TLogoDirObject &record = *library.Tree.Root()->Item(0)->Item(0)->Data();
    double longest = 0;
    for (auto _ : state) {
        ++record.FrameLeft;
        saver.Changed();
        QThread::msleep(TLogoIndexSaver::kDelayMs + 20); // the timer is due
        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        if (!ended.wait(10000)) {
            state.SkipWithError("the write did not end");
            break;
        }
    }
    state.counters["longest ms"] = longest * 1000;
}

BENCHMARK(BM_SaveLogoDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogoDirectoryText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteLogoDirectoryText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLogoDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexWriteOnUIThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace
} // namespace vantorel

int main(int argc, char **argv) { return vantorel::bench::RunWindowBenchmarks(argc, argv); }
