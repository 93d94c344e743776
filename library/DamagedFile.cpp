/*
 * Sets a copy of the file at path aside under the first free name among path.damaged,
 * path.damaged-2 and on, skipping names a file or folder already has, and returns that name, or
 * empty when path is missing or a copy fails for any reason but a taken name.
 */
#include "DamagedFile.h"

#include <cerrno>

#include "FileOps.h"

namespace vantorel {

std::string KeepDamagedCopy(const std::string &path, bool holdsSecrets)
{
    if (!FileExists(path))
        return {};
    for (int n = 1;; ++n) {
        const std::string copy = n == 1 ? path + ".damaged" : path + ".damaged-" + std::to_string(n);
        if (FileExists(copy) || DirectoryExists(copy))
            continue;
        const bool copied = holdsSecrets ? CopyFileWithMode(path, copy, true, 0600) : CopyFileA(path, copy, true);
        if (copied)
            return copy;
        if (errno != EEXIST) // a name taken meanwhile tries the next one
            return {};
    }
}

} // namespace vantorel
