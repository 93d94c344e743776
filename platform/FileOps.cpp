/*
 * Carries out the file operations declared in FileOps.h with POSIX calls, each returning a bool
 * and leaving the reason in errno. Copies go through TAtomicFile: the data is written under a
 * temporary name and renamed into place at Commit, and a thrown failure becomes errno. Moves
 * rename without ever replacing the destination. Copies, moves and new folders then flush the
 * folders they changed with FlushFolder, which keeps errno as it found it. The remaining functions
 * are stat and readdir queries that report failure as false, an empty list or no value.
 */
#include "FileOps.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "AtomicFile.h"

namespace vantorel {

namespace {

// The folder holding path; a folder's own trailing "/" does not count.
std::string FolderOf(std::string path)
{
    // Trailing slashes are dropped first, so "a/b/" gives "a", "/x" gives "/" and "x" gives ".".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CopyIntoPlace(const std::string &from, const std::string &to, bool failIfExists, std::optional<mode_t> exactMode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int saved = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(in);
        errno = saved;
        return false;
    }
    struct stat target {};
    // Source and destination are compared by device and inode, so two different paths to one file
    // are caught before TAtomicFile's rename would put an empty or partial copy in place of the
    // source.
    if (::stat(to.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
        ::close(in); // copying a file onto itself is no copy
        errno = EINVAL;
        return false;
    }
    if (failIfExists && ::lstat(to.c_str(), &target) == 0) {
        ::close(in); // known before a byte is copied
        errno = EEXIST;
        return false;
    }
    int failure = 0;
    try {
        using TPermissions = TAtomicFile::TPermissions;
        using TExisting = TAtomicFile::TExisting;
        // Without an exact mode, the new file takes the source's permission bits, and a file it
        // replaces keeps its own, plus owner read and write. With failIfExists the commit goes
        // through MoveFileA, which refuses an existing destination a second time.
        TAtomicFile copy(to, exactMode.value_or(st.st_mode & 0777),
                         exactMode ? TPermissions::Always : TPermissions::KeepReplaced,
                         failIfExists ? TExisting::Keep : TExisting::Replace);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            // A read interrupted by a signal has read nothing and is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::system_error(errno, std::generic_category(), "cannot read " + from);
            if (n == 0)
                break;
            errno = 0;
            if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), copy.Stream()) != static_cast<std::size_t>(n))
                throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + to);
        }
        copy.Commit();
    } catch (const std::system_error &e) {
        // By now TAtomicFile's destructor or Commit has removed the temporary file, so a failed
        // copy leaves no trace under the destination's name.
        failure = e.code().value();
    }
    ::close(in);
    errno = failure;
    return failure == 0;
}

} // namespace

bool CopyFileA(const std::string &from, const std::string &to, bool failIfExists)
{
    return CopyIntoPlace(from, to, failIfExists, std::nullopt);
}

bool CopyFileWithMode(const std::string &from, const std::string &to, bool failIfExists, mode_t mode)
{
    return CopyIntoPlace(from, to, failIfExists, mode);
}

bool MoveFileA(const std::string &from, const std::string &to)
{
    // RENAME_NOREPLACE makes the kernel check for the destination and rename in one step, failing
    // with EEXIST when it exists.
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // File systems without RENAME_NOREPLACE: test first, then rename.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0)
            return false;
    }
    // Until its folder is on the disk, a power cut can bring back the old name.
    FlushFolder(FolderOf(to));
    // The source's folder lost a name, so it is flushed as well when it is a different folder.
    if (FolderOf(from) != FolderOf(to))
        FlushFolder(FolderOf(from));
    return true;
}

bool DeleteFileA(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool RemoveDirectoryA(const std::string &path) { return ::rmdir(path.c_str()) == 0; }

bool ForceDirectories(const std::string &path)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (DirectoryExists(path))
        return true;
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const auto slash = parent.find_last_of('/');
    // A slash at position 0 is the root, which is never created. For "/a/b" the recursion first
    // makes "/a".
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(parent.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0777) == 0) {
        FlushFolder(FolderOf(path));
        return true;
    }
    // Another process may create the folder between the check and mkdir; that still counts as
    // success.
    return errno == EEXIST && DirectoryExists(path);
}

void FlushFolder(const std::string &folder)
{
    // Callers read errno after this call, so the flush must neither report nor leave its own
    // failure there.
    const int saved = errno;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    errno = saved;
}

bool FileExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<TFileStamp> FileStampOf(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    // The change time is packed into one number: 2 seconds and 5 nanoseconds give 2000000005.
    return TFileStamp{st.st_dev, st.st_ino, st.st_size,
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool DirectoryExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FolderEntryNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string WithSlash(std::string folder)
{
    // "a" becomes "a/", while "a/" and "" are returned unchanged.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace vantorel
