// Choosing the name of a new logo or folder in a large folder: 16,000 pictures scan.jpg,
// scan2.jpg, ... on disk, each with its node, as a scanner's default name leaves them. The name
// is chosen on the UI thread, and a scan may choose up to ten times; one choice should take a
// few milliseconds at most.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "LogoTree.h"
#include "LogoTreeRecovery.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

constexpr int kFiles = 16000;

struct TScanFolder {
    test::TTempDir Dir;
    TLogoTree Tree{Dir.Path()};
    TLogoNode *Folder = nullptr;

    TScanFolder()
    {
        Tree.CreateRootNode();
        Folder = Tree.AddChild(Tree.Root(), std::make_unique<TLogoDirObject>(nkFolder, "Scans"));
        for (int n = 1; n <= kFiles; ++n) {
            const std::string name = n == 1 ? "scan.jpg" : "scan" + std::to_string(n) + ".jpg";
            test::WriteFile(Tree.GetFolderPath(Folder) + name, "");
            Tree.AddChild(Folder, std::make_unique<TLogoDirObject>(nkLogo, name));
        }
    }
};

TScanFolder &ScanFolder()
{
    static TScanFolder folder;
    return folder;
}

void BM_MakeUniqueLogoName(benchmark::State &state)
{
    TScanFolder &scans = ScanFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(scans.Tree.MakeUniqueLogoName(scans.Folder, "scan"));
    if (scans.Tree.MakeUniqueLogoName(scans.Folder, "scan") != "scan" + std::to_string(kFiles + 1))
        state.SkipWithError("not the next free name");
}
BENCHMARK(BM_MakeUniqueLogoName)->Unit(benchmark::kMillisecond);

// A free name at once: what the folder's size alone costs.
void BM_MakeUniqueLogoNameFreeAtOnce(benchmark::State &state)
{
    TScanFolder &scans = ScanFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(scans.Tree.MakeUniqueLogoName(scans.Folder, "photo"));
}
BENCHMARK(BM_MakeUniqueLogoNameFreeAtOnce)->Unit(benchmark::kMillisecond);

// The same folder under a damaged index that lists none of it: all 16,000 come back as nodes at
// start-up, which should take some tens of milliseconds.
void BM_RecoverUnlistedFolder(benchmark::State &state)
{
    TScanFolder &scans = ScanFolder();
    int added = 0;
    for (auto _ : state) {
        TLogoTree tree(scans.Tree.ProgramFolder());
        tree.CreateRootNode();
        added = AddUnlistedDiskEntries(tree, TLogoDirObject());
    }
    if (added != kFiles + 1)
        state.SkipWithError("not every file came back");
}
BENCHMARK(BM_RecoverUnlistedFolder)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vantorel

BENCHMARK_MAIN();
