#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantorel {

// File operations with the semantics the program was written against. Each returns whether it
// worked and sets errno when it did not. What a copy, a move or a new folder makes is on the disk
// when they return, so a power cut cannot take back what the caller goes on to record.

// Copies a file, replacing the destination when it exists; with failIfExists (as Windows' flag)
// a file already there is kept and the copy fails. The copy is written under a temporary name
// and takes its place whole: a crash leaves the destination as it was, never a part of the copy.
bool CopyFileA(const std::string &from, const std::string &to, bool failIfExists = false);
// The same with the copy's mode exactly mode, whatever the source or a replaced file had: for a
// copy of a file that holds secrets.
bool CopyFileWithMode(const std::string &from, const std::string &to, bool failIfExists, mode_t mode);
// Renames a file or folder; fails when the destination exists, never overwrites.
bool MoveFileA(const std::string &from, const std::string &to);
// Deletes one file (not a folder). Not flushed: a caller removing many entries flushes their
// folder once (FlushFolder).
bool DeleteFileA(const std::string &path);
// Removes an empty folder; not flushed either.
bool RemoveDirectoryA(const std::string &path);
// Creates a folder with every missing folder above it; true when it exists afterwards.
bool ForceDirectories(const std::string &path);
// Puts the folder on the disk as it is now: the names made, moved or removed in it. A failure is
// not reported: the changes themselves have been made.
void FlushFolder(const std::string &folder);
bool FileExists(const std::string &path);      // a file (not a folder)
bool DirectoryExists(const std::string &path); // a folder
// The names in a folder, "." and ".." left out; none when it cannot be read.
std::vector<std::string> FolderEntryNames(const std::string &folder);
// What tells one file apart from another that later took its name: device, inode, size and the
// time of the last change of its content.
struct TFileStamp {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, ChangedNanoseconds = 0;
    bool operator==(const TFileStamp &) const = default;
};
// The stamp of a file (not a folder); none when there is no such file.
std::optional<TFileStamp> FileStampOf(const std::string &path);
// A folder's name with its trailing "/"; the empty name stays empty.
std::string WithSlash(std::string folder);

} // namespace vantorel
