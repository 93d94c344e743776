/*
 * Exercises the file operations from FileOps.h on real files: moving, copying, deleting files and
 * empty folders, creating folder chains, and telling files from folders. Each test makes its own
 * TTempDir, writes fixtures with WriteFile, runs one operation and reads the outcome back with
 * ReadFile, Exists or the existence checks, so the tests share no state. The interrupted-copy test
 * forks a child under a file-size limit. It shows that a copy never appears under its final name
 * when cut off, and that a killed copy's leftover is found by RemoveLeftoverTempFiles.
 */
#include "FileOps.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AtomicFile.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

using test::Exists;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

TEST(FileOpsTest, MoveRenamesFilesAndFoldersWithTheirContent)
{
    TTempDir dir;
    WriteFile(dir / "a.jpg", "picture");
    ASSERT_TRUE(MoveFileA(dir / "a.jpg", dir / "b.jpg"));
    EXPECT_FALSE(Exists(dir / "a.jpg"));
    EXPECT_EQ(ReadFile(dir / "b.jpg"), "picture");

    WriteFile(dir / "Cats/kitten.jpg", "kitten");
    ASSERT_TRUE(MoveFileA(dir / "Cats", dir / "Pets"));
    EXPECT_FALSE(Exists(dir / "Cats"));
    EXPECT_EQ(ReadFile(dir / "Pets/kitten.jpg"), "kitten");
}

TEST(FileOpsTest, MoveNeverOverwrites)
{
    TTempDir dir;
    WriteFile(dir / "a.jpg", "first");
    WriteFile(dir / "b.jpg", "second");
    ASSERT_TRUE(ForceDirectories(dir / "empty"));

    // A move fails rather than replace anything, whether the target is a file, an empty folder, or
    // a file in place of a folder. The file case reports EEXIST, and every original keeps its
    // content.
    EXPECT_FALSE(MoveFileA(dir / "a.jpg", dir / "b.jpg"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(MoveFileA(dir / "a.jpg", dir / "empty"));
    EXPECT_FALSE(MoveFileA(dir / "empty", dir / "b.jpg"));
    EXPECT_EQ(ReadFile(dir / "a.jpg"), "first");
    EXPECT_EQ(ReadFile(dir / "b.jpg"), "second");
    EXPECT_TRUE(DirectoryExists(dir / "empty"));

    // A missing source fails and creates nothing at the target.
    EXPECT_FALSE(MoveFileA(dir / "missing.jpg", dir / "c.jpg"));
    EXPECT_FALSE(Exists(dir / "c.jpg"));
}

TEST(FileOpsTest, CopyOverwritesTheDestination)
{
    TTempDir dir;
    WriteFile(dir / "src.jpg", "new content");
    // The destination starts longer than the source, so equal content afterwards shows the old
    // bytes are fully replaced, with no leftover tail.
    WriteFile(dir / "dst.jpg", "old and longer content");
    ASSERT_TRUE(CopyFileA(dir / "src.jpg", dir / "dst.jpg"));
    EXPECT_EQ(ReadFile(dir / "dst.jpg"), "new content");
    EXPECT_EQ(ReadFile(dir / "src.jpg"), "new content");

    const std::string big(300000, 'x'); // more than one buffer
    WriteFile(dir / "big.bmp", big);
    ASSERT_TRUE(CopyFileA(dir / "big.bmp", dir / "copy.bmp"));
    EXPECT_EQ(ReadFile(dir / "copy.bmp"), big);

    // Asked to fail if the target exists: it keeps the file there, and writes a new one.
    EXPECT_FALSE(CopyFileA(dir / "src.jpg", dir / "copy.bmp", true));
    EXPECT_EQ(ReadFile(dir / "copy.bmp"), big);
    // With the same flag, a target that does not exist yet is written normally.
    ASSERT_TRUE(CopyFileA(dir / "src.jpg", dir / "fresh.jpg", true));
    EXPECT_EQ(ReadFile(dir / "fresh.jpg"), "new content");
}

// A copy cut off part-way, by the end of its process or by a failed write (the size limit's
// signal kills, or the write fails when it is ignored), leaves nothing under the copy's name; a
// failed one leaves no temporary file either, a killed one leaves what the next copy clears.
TEST(FileOpsTest, ACopyCutOffLeavesNothingUnderItsName)
{
    // Each pass uses a fresh folder. The killed pass keeps the default action of SIGXFSZ so the
    // child dies, and the failed pass ignores it so the write returns an error and CopyFileA
    // returns false.
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "failed");
        TTempDir dir;
        WriteFile(dir / "photo.jpg", std::string(300000, 'x'));
        const pid_t child = ::fork();
        if (child == 0) {
            // Core dumps are switched off so the child killed by SIGXFSZ writes no core file.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The limit is set only in the child, after the fork, and the 300000-byte source
            // cannot fit under its 100000 bytes.
            test::TFileSizeLimit limit(100000);
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            ::_exit(CopyFileA(dir / "photo.jpg", dir / "logo.jpg", true) ? 0 : 1);
        }
        // The child exits 0 when the copy reports success and 1 on failure. The parent checks only
        // how the child ended, not which code it chose.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The killed pass must end by SIGXFSZ, and the failed pass must exit normally.
        EXPECT_EQ(killed ? WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ : WIFEXITED(status), true);
        EXPECT_FALSE(Exists(dir / "logo.jpg"));
        // A killed copy leaves exactly one temporary file for the target name, which this call
        // removes. A failed copy has already removed its own, so nothing is found, and either way
        // only the source remains afterwards.
        EXPECT_EQ(RemoveLeftoverTempFiles(dir / "logo.jpg").size(), killed ? 1u : 0u);
        EXPECT_EQ(FolderEntryNames(dir.Path()), std::vector<std::string>{"photo.jpg"});
    }
}

TEST(FileOpsTest, CopyRefusesAFileOntoItself)
{
    TTempDir dir;
    WriteFile(dir / "self.jpg", "keep me");
    EXPECT_FALSE(CopyFileA(dir / "self.jpg", dir / "self.jpg"));
    // The ./ spelling names the same file by a different string, so refusing it shows the check
    // does not rest on comparing path strings.
    EXPECT_FALSE(CopyFileA(dir / "self.jpg", dir.Path() + "./self.jpg"));
    EXPECT_EQ(ReadFile(dir / "self.jpg"), "keep me");
}

TEST(FileOpsTest, CopyFailsWithoutASourceFile)
{
    TTempDir dir;
    ASSERT_TRUE(ForceDirectories(dir / "folder"));
    EXPECT_FALSE(CopyFileA(dir / "missing.jpg", dir / "out.jpg"));
    EXPECT_FALSE(Exists(dir / "out.jpg"));
    // A folder is neither a valid source nor a valid destination, and the refused destination
    // folder is left in place.
    EXPECT_FALSE(CopyFileA(dir / "folder", dir / "out.jpg"));
    EXPECT_FALSE(Exists(dir / "out.jpg"));
    WriteFile(dir / "src.jpg", "x");
    EXPECT_FALSE(CopyFileA(dir / "src.jpg", dir / "folder"));
    EXPECT_TRUE(DirectoryExists(dir / "folder"));
}

TEST(FileOpsTest, RemoveDirectoryOnlyRemovesAnEmptyFolder)
{
    TTempDir dir;
    WriteFile(dir / "full/file.txt", "x");
    ASSERT_TRUE(ForceDirectories(dir / "empty"));
    // Only an empty folder is removed. A full folder, a file, or a folder that is already gone
    // each give false.
    EXPECT_FALSE(RemoveDirectoryA(dir / "full"));
    EXPECT_EQ(ReadFile(dir / "full/file.txt"), "x");
    EXPECT_FALSE(RemoveDirectoryA(dir / "full/file.txt"));
    EXPECT_TRUE(RemoveDirectoryA(dir / "empty"));
    EXPECT_FALSE(Exists(dir / "empty"));
    EXPECT_FALSE(RemoveDirectoryA(dir / "empty"));
}

TEST(FileOpsTest, DeleteFileRefusesAFolder)
{
    TTempDir dir;
    ASSERT_TRUE(ForceDirectories(dir / "folder.jpg"));
    // A folder is refused with errno set to EISDIR, which tells this failure apart from a missing
    // file.
    EXPECT_FALSE(DeleteFileA(dir / "folder.jpg"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(DirectoryExists(dir / "folder.jpg"));

    WriteFile(dir / "file.jpg", "x");
    EXPECT_TRUE(DeleteFileA(dir / "file.jpg"));
    EXPECT_FALSE(Exists(dir / "file.jpg"));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(DeleteFileA(dir / "file.jpg"));
}

TEST(FileOpsTest, ForceDirectoriesCreatesEveryMissingFolder)
{
    TTempDir dir;
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c")); // exists already
    EXPECT_TRUE(ForceDirectories(dir / "x/y/"));  // a trailing slash
    EXPECT_TRUE(DirectoryExists(dir / "x/y"));

    WriteFile(dir / "file", "x");
    // A file in the way fails, whether it is the target itself or one of its parents, and the file
    // is left alone. An empty path also fails.
    EXPECT_FALSE(ForceDirectories(dir / "file"));
    EXPECT_FALSE(ForceDirectories(dir / "file/sub"));
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(FileOpsTest, ExistsTellsFilesFromFolders)
{
    TTempDir dir;
    WriteFile(dir / "f.txt", "x");
    // Each check answers true only for its own kind, and both answer false for a missing path.
    EXPECT_TRUE(FileExists(dir / "f.txt"));
    EXPECT_FALSE(DirectoryExists(dir / "f.txt"));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(DirectoryExists(dir / "none"));
}

} // namespace
} // namespace vantorel
