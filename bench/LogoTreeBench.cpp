// What showing names whole costs the logo tree: a folder of n logos with long names is expanded,
// painted and collapsed again, and the logos in it are renamed one by one. The second argument 0
// has the tree cut names as it did before (its column stretched to the view), 1 has its column
// take the width of the longest name.
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "LogoTreeModel.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "WindowBenchMain.h"

namespace vantorel {
namespace {

bench::TBenchWindow FolderOfLogos(std::int64_t count)
{
    return bench::TBenchWindow([count](const test::TTempDir &folder) {
        std::string nodes;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string name = "importedimage" + std::to_string(i) + ".png";
            test::WriteFile(folder / ("Logo Directory/Imports/" + name), ""); // the index keeps only what is on disk
            nodes += "<logodirnode nodekind=\"logo\" nodename=\"" + name + "\"/>";
        }
        test::WriteFile(folder / "logodirectory.xml",
                        "<logodirectory><logodirnode nodekind=\"folder\" nodename=\"Imports\">" + nodes +
                            "</logodirnode></logodirectory>");
    });
}

// Shows the window of the folder; the second argument 0 has the tree cut names as before.
QTreeView &ShowTree(bench::TBenchWindow &window, const benchmark::State &state)
{
    QTreeView &tree = *window.Form.LogoTreeView;
    if (state.range(1) == 0) {
        tree.header()->setStretchLastSection(true);
        tree.header()->setSectionResizeMode(QHeaderView::Interactive);
    }
    window.Form.show();
    QApplication::processEvents();
    return tree;
}

QModelIndex IndexOf(const QTreeView &tree, const TLogoNode *node)
{
    return static_cast<TLogoTreeModel *>(tree.model())->IndexOf(node);
}

void BM_ExpandAndCollapseFolder(benchmark::State &state)
{
    bench::TBenchWindow window = FolderOfLogos(state.range(0));
    QTreeView &tree = ShowTree(window, state);
    const QModelIndex folder = IndexOf(tree, window.Form.LogoTree().Root()->Item(0));
    for (auto _ : state) {
        tree.expand(folder);
        QApplication::processEvents(); // the view lays its items and its column out later
        tree.viewport()->repaint();
        tree.collapse(folder);
        QApplication::processEvents();
        tree.viewport()->repaint();
    }
}

void BM_RenameInOpenFolder(benchmark::State &state)
{
    bench::TBenchWindow window = FolderOfLogos(state.range(0));
    QTreeView &tree = ShowTree(window, state);
    TLogoNode *folder = window.Form.LogoTree().Root()->Item(0);
    tree.expand(IndexOf(tree, folder));
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // A name grows and shrinks again, as renames do; the view lays the column out again.
        TLogoNode *node = folder->Item(step % folder->Count());
        const std::string base = "importedimage" + std::to_string(step % folder->Count());
        window.Form.LogoTree().SetNodeName(node, base + (step / folder->Count() % 2 ? ".png" : "-renamed.png"));
        ++step;
        QApplication::processEvents();
        tree.viewport()->repaint();
    }
}

BENCHMARK(BM_ExpandAndCollapseFolder)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameInOpenFolder)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vantorel

int main(int argc, char **argv) { return vantorel::bench::RunWindowBenchmarks(argc, argv); }
