#include "LogoIndexSaver.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace vantorel {
namespace {

class LogoIndexSaverTest : public ::testing::Test {
protected:
    // A saver whose writes go through write; failWrites of them fail first.
    void MakeSaver(int failWrites = 0)
    {
        FSaver = std::make_unique<TLogoIndexSaver>(
            FTree, [this, failWrites](const std::string &folder, const std::string &text) {
                return ++FWrites <= failWrites ? std::string("No space left on device")
                                               : WriteLogoDirectoryText(folder, text, false);
            });
        FTree.CreateRootNode();
        FTree.SetChangeHandler([this](TLogoTreeChange change) { FSaver->Changed(change); });
    }
    // Waits for done, turning the event loop or not, as while the window is busy.
    static bool Within(int ms, bool events, const std::function<bool()> &done)
    {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); !done();) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (events)
                QTest::qWait(10);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    bool IndexHolds(const std::string &text) const
    {
        return test::Exists(FDir / "logodirectory.xml") &&
               test::ReadFile(FDir / "logodirectory.xml").find(text) != std::string::npos;
    }

    test::TTempDir FDir;
    TLogoTree FTree{FDir.Path()};
    std::atomic<int> FWrites{0};
    std::unique_ptr<TLogoIndexSaver> FSaver;
};

// Added and renamed entries reach the file while the UI thread never returns to its loop (a big
// picture being shown); a burst of field changes waits for the loop and gives one write.
TEST_F(LogoIndexSaverTest, EntriesAreWrittenAtOnceAndABurstOfFieldsIsOneWrite)
{
    MakeSaver();
    TLogoNode *folder = FTree.AddChild(FTree.Root(), std::make_unique<TLogoDirObject>(nkFolder, "Cats"));
    FTree.SetNodeName(folder, "Dogs");
    ASSERT_TRUE(Within(5000, false, [&] { return IndexHolds(R"(nodename="Dogs")"); }));

    ASSERT_TRUE(Within(5000, true, [&] { return !FSaver->Pending(); }));
    const int before = FWrites;
    for (int i = 0; i < 50; ++i) {
        folder->Data()->FrameLeft = i;
        FTree.Changed();
    }
    ASSERT_TRUE(Within(5000, true, [&] { return !FSaver->Pending(); }));
    QTest::qWait(2 * TLogoIndexSaver::kDelayMs);
    EXPECT_EQ(FWrites, before + 1);
    EXPECT_TRUE(IndexHolds(R"(frameleft="49")"));
}

// A failed write is told once, with its reason, and tried again by itself until it is written.
TEST_F(LogoIndexSaverTest, AFailedWriteIsToldOnceAndRetriedWithoutAFurtherChange)
{
    MakeSaver(3);
    QSignalSpy failed(FSaver.get(), &TLogoIndexSaver::WriteFailed);
    FTree.AddChild(FTree.Root(), std::make_unique<TLogoDirObject>(nkFolder, "Cats"));
    ASSERT_TRUE(Within(10000, true, [&] { return IndexHolds(R"(nodename="Cats")"); }));
    EXPECT_EQ(FWrites, 4);
    QTest::qWait(50);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), "No space left on device");
    EXPECT_FALSE(FSaver->Pending());
}

// The damaged index is set aside once, however often the write after it fails and is retried:
// a copy at every retry would fill the disk that failed the write.
TEST_F(LogoIndexSaverTest, ADamagedIndexIsSetAsideOnceThroughRetries)
{
    test::WriteFile(FDir / "logodirectory.xml", "<logodirectory><broken");
    MakeSaver();
    FSaver->SetDamaged(true);
    QSignalSpy ended(FSaver.get(), &TLogoIndexSaver::WriteEnded);
    auto record = std::make_unique<TLogoDirObject>(nkFolder, "Cats");
    record->UploadURL = std::string(5000, 'u');
    std::optional<test::TFileSizeLimit> limit(std::in_place, 4096); // the copy fits, the index does not
    FTree.AddChild(FTree.Root(), std::move(record));
    ASSERT_TRUE(Within(10000, true, [&] { return ended.count() >= 3; }));
    limit.reset();
    ASSERT_TRUE(Within(10000, true, [&] { return IndexHolds(R"(nodename="Cats")"); }));
    EXPECT_EQ(test::ReadFile(FDir / "logodirectory.xml.damaged"), "<logodirectory><broken");
    EXPECT_FALSE(test::Exists(FDir / "logodirectory.xml.damaged-2"));
}

} // namespace
} // namespace vantorel
