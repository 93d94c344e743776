#include "LogoTreeRecovery.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <sys/stat.h>

#include "FileOps.h"
#include "LogoIndexFile.h"
#include "TextRules.h"

namespace vantorel {

namespace {

enum class TDiskKind { Other, File, Folder };

TDiskKind DiskKindOf(const std::string &path)
{
    // Links are passed over: the program makes none, and one to a folder above would never end.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return TDiskKind::Other;
    if (S_ISDIR(st.st_mode))
        return TDiskKind::Folder;
    return S_ISREG(st.st_mode) ? TDiskKind::File : TDiskKind::Other;
}

bool IsPictureName(const std::string &name)
{
    const std::string ext = AsciiUpper(ExtractExtension(name));
    return ext == ".BMP" || ext == ".JPG" || ext == ".JPEG" || ext == ".GIF" || ext == ".PNG";
}

// The children of a folder node by name, of one kind: looked up once for each disk entry, which
// one by one through the children took seconds in a folder of tens of thousands of pictures.
std::unordered_map<std::string_view, TLogoNode *> ChildrenOfKind(const TLogoNode *parent, TLogoNodeKind kind)
{
    std::unordered_map<std::string_view, TLogoNode *> children;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Item(i)->Kind() == kind)
            children.emplace(parent->Item(i)->Text(), parent->Item(i)); // the first of twins
    return children;
}

// Adds the unlisted entries of the disk folder of parent, whose children are at level.
int AddUnlisted(TLogoTree &tree, TLogoNode *parent, const std::string &folder, const TLogoDirObject &logoTemplate,
                int level)
{
    if (level > kMaxLogoTreeDepth)
        return 0;
    std::vector<std::string> names = FolderEntryNames(folder);
    std::sort(names.begin(), names.end());
    // Taken before any node is added: each disk name is added once, and no added node moves.
    const auto folders = ChildrenOfKind(parent, nkFolder);
    const auto logos = ChildrenOfKind(parent, nkLogo);
    int added = 0;
    for (const std::string &name : names) {
        // Hidden entries are other programs' (thumbnails, half-written files).
        if (name.front() == '.' || !IsValidNodeName(name))
            continue;
        const TDiskKind kind = DiskKindOf(folder + name);
        if (kind == TDiskKind::Folder) {
            const auto listed = folders.find(name);
            TLogoNode *node = listed == folders.end() ? nullptr : listed->second;
            if (!node) {
                node = tree.AddChild(parent, std::make_unique<TLogoDirObject>(nkFolder, name));
                ++added;
            }
            added += AddUnlisted(tree, node, folder + name + '/', logoTemplate, level + 1);
        } else if (kind == TDiskKind::File && IsPictureName(name) && !logos.contains(name)) {
            auto record = std::make_unique<TLogoDirObject>(logoTemplate);
            record->Kind = nkLogo;
            record->Name = name;
            tree.AddChild(parent, std::move(record));
            ++added;
        }
    }
    return added;
}

} // namespace

int AddUnlistedDiskEntries(TLogoTree &tree, const TLogoDirObject &logoTemplate)
{
    TLogoNode *root = tree.Root();
    return root ? AddUnlisted(tree, root, tree.GetFolderPath(root), logoTemplate, 1) : 0;
}

} // namespace vantorel
