// Ten presses of Down, 50 ms apart, over a folder of 108 MP photo logos: the time from the last
// press to the last logo's picture on screen, against one direct selection of that logo in the
// same run, with the pictures read aside (as the program runs) and with every picture read on
// the window's thread as the selection passes (as the program did). The process's CPU time over
// each walk is shown beside it. Plain timers: a run is seconds long.
//
//   selection_move_bench [repetitions [megapixels]]   (default 2 runs of 108 MP)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include "BenchPictures.h"
#include "BenchWindow.h"
#include "ImageCodecs.h"
#include "LogoTreeModel.h"
#include "MainForm.h"
#include "PictureCache.h"
#include "PictureLoader.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

using TClock = std::chrono::steady_clock;
constexpr int kLogos = 11; // the first, then ten presses
constexpr int kKeyGapMs = 50;

double Milliseconds(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string LogoName(int i) { return "photo" + std::to_string(i) + ".jpg"; }

// The library: one folder of kLogos copies of the photo, each its own file.
void PrepareLibrary(const test::TTempDir &folder, const std::string &photo)
{
    namespace fs = std::filesystem;
    const fs::path photos = fs::path(folder.Path()) / "Logo Directory/photos";
    fs::create_directories(photos);
    std::string index = R"(<logodirectory><logodirnode nodekind="folder" nodename="photos" frameleft="-1" )"
                        R"(frametop="-1" framewidth="-1" frameheight="-1" phonemakeid="-1" phonemodelid="-1" )"
                        R"(logowidth="128" logoheight="128" fitkind="bigger" keepproportions="yes" uploadurl="">)";
    for (int i = 0; i < kLogos; ++i) {
        fs::copy_file(photo, photos / LogoName(i));
        index += R"(<logodirnode nodekind="logo" nodename=")" + LogoName(i) +
                 R"(" frameleft="-1" frametop="-1" framewidth="-1" frameheight="-1" phonemakeid="-1" )"
                 R"(phonemodelid="-1" logowidth="128" logoheight="128" fitkind="bigger" keepproportions="yes" )"
                 R"(uploadurl=""/>)";
    }
    test::WriteFile(folder / "logodirectory.xml", index + "</logodirnode></logodirectory>");
}

// Runs the event loop until the logo's picture is on screen; returns when that was.
TClock::time_point WaitShown(bench::TBenchWindow &window, const std::string &name)
{
    TMainAppForm &form = window.Form;
    for (;;) {
        const TSourceImage *doc = form.SourceImageDocument();
        if (doc && !form.LoadingLogo() && doc->FileName.ends_with("/" + name)) {
            form.repaint();
            return TClock::now();
        }
        if (form.LoadingLogo())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QApplication::processEvents();
        if (!window.Prompts.Prompts().empty()) {
            std::fprintf(stderr, "a box: %s\n", window.Prompts.Prompts().front().Text.c_str());
            std::exit(1);
        }
    }
}

struct TWalk {
    double AfterLastKey = 0; // ms from the last press to the last picture on screen
    double Direct = 0;       // ms from a click on the last logo to its picture on screen
    double Cpu = 0;          // s of the process's CPU over the walk
};

TWalk Walk(bench::TBenchWindow &window, bool aside)
{
    TMainAppForm &form = window.Form;
    TPictureLoader::SetAsideFromBytes(aside ? TPictureLoader::kAsideFromBytes : INT64_MAX);
    auto *model = static_cast<TLogoTreeModel *>(form.LogoTreeView->model());
    const TLogoNode *folder = form.LogoTree().Root()->Item(0);
    TWalk walk;

    // One direct selection of the last logo, from the folder.
    PictureCache().Clear();
    form.LogoTreeView->setCurrentIndex(model->IndexOf(folder));
    QApplication::processEvents();
    const auto click = TClock::now();
    form.LogoTreeView->setCurrentIndex(model->IndexOf(folder->Item(kLogos - 1)));
    walk.Direct = Milliseconds(WaitShown(window, LogoName(kLogos - 1)) - click);

    // The first logo, then the presses at their times, whatever the window is doing.
    PictureCache().Clear();
    form.LogoTreeView->setCurrentIndex(model->IndexOf(folder->Item(0)));
    WaitShown(window, LogoName(0));
    QApplication::processEvents(); // what the display left to do
    const double cpu = CpuSeconds();
    const auto start = TClock::now();
    for (int i = 1; i < kLogos; ++i)
        QTimer::singleShot((i - 1) * kKeyGapMs, form.LogoTreeView, [&form] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(form.LogoTreeView, &down);
        });
    const auto lastKey = start + std::chrono::milliseconds((kLogos - 2) * kKeyGapMs);
    // The window may still work on a press after the last logo shows (the old way queues them).
    const auto shown = WaitShown(window, LogoName(kLogos - 1));
    walk.AfterLastKey = Milliseconds(shown - lastKey);
    walk.Cpu = CpuSeconds() - cpu;
    return walk;
}

struct TSeries {
    std::vector<double> Values;
    void Print(const char *label, const char *unit) const
    {
        std::vector<double> v = Values;
        std::sort(v.begin(), v.end());
        std::printf("  %-40s median %8.1f %s   min %8.1f   max %8.1f\n", label, v[v.size() / 2], unit, v.front(),
                    v.back());
    }
};

// The walks of one way of reading.
struct TWalks {
    const char *Heading;
    bool Aside;
    TSeries AfterLastKey, Direct, Cpu;
    void Add(const TWalk &walk)
    {
        AfterLastKey.Values.push_back(walk.AfterLastKey);
        Direct.Values.push_back(walk.Direct);
        Cpu.Values.push_back(walk.Cpu);
    }
    void Print() const
    {
        std::printf("%s:\n", Heading);
        AfterLastKey.Print("last press to last picture on screen", "ms");
        Direct.Print("direct selection of the last logo", "ms");
        Cpu.Print("CPU over the ten presses", "s ");
    }
};

void Run(int repetitions, int megapixels)
{
    test::TTempDir dir;
    const std::string photo = dir / "photo.jpg";
    const std::int32_t width = megapixels >= 100 ? 12000 : 6000, height = megapixels >= 100 ? 9000 : 4000;
    WriteJPEG(bench::MakePhoto(width, height), photo, 90);
    // The copies are new, but a library's photos have lain a while: a redisplay finds the shown
    // picture kept, as it would there.
    TPictureCache::SetSettleTime(0);
    std::printf("%d logos of a %d x %d JPEG q90 (%.1f MB), presses %d ms apart, %d runs\n", kLogos, width, height,
                static_cast<double>(std::filesystem::file_size(photo)) / 1e6, kKeyGapMs, repetitions);
    bench::TBenchWindow window([&](const test::TTempDir &folder) { PrepareLibrary(folder, photo); });
    window.Form.resize(803, 610);
    window.Form.show();
    window.Form.LogoTreeView->expandAll();
    QApplication::processEvents();
    TWalks ways[] = {{"read aside, the left logo abandoned", true, {}, {}, {}},
                     {"every logo read on the window's thread as passed", false, {}, {}, {}}};
    for (int i = 0; i < repetitions; ++i)
        for (TWalks &way : ways)
            way.Add(Walk(window, way.Aside));
    for (const TWalks &way : ways)
        way.Print();
}

} // namespace
} // namespace vantorel

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int megapixels = argc > 2 ? std::atoi(argv[2]) : 108;
    vantorel::Run(repetitions, megapixels);
    return 0;
}
