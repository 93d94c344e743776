#include "LogoTreeEditor.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "FileOps.h"
#include "TextRules.h"

namespace vantorel {

namespace {

const char *const kNameTaken = "Folder or logo with the name specified already exists. Please enter another name";
const char *const kCannotCreateFolder =
    "Unable to create new folder in mobile directory. Check if there are no invalid characters in the folder name, "
    "there is enough free space on your hard drive and you have permissions to write to folder where the application "
    "is installed.";
const char *const kCannotRenameLogo =
    "Could not change the logo name. Check if there are no invalid characters in the logo name, there is enough free "
    "space on your hard drive and you have permissions to write to folder where the application is installed.";
const char *const kCannotRenameFolder =
    "Could not change the folder name. Check if there are no invalid characters in the folder name, there is enough "
    "free space on your hard drive and you have permissions to write to folder where the application is installed.";
const char *const kUploadRunning = "Function is not supported during image upload.";
const char *const kConfirmDeleteLogo = "Are you sure you want to delete selected logo?";
const char *const kConfirmDeleteFolder = "Are you sure you want to delete selected folder?";
const char *const kConfirmDeleteTree = "The selected folder is not empty! Are you sure you want to delete it?";
const char *const kCannotDeleteLogo =
    "Could not delete selected logo. Check if you have permissions to write to folder where the application is "
    "installed.";
const char *const kCannotDeleteFolder =
    "Could not delete selected folder. Check if you have permissions to write to folder where the application is "
    "installed.";
const char *const kCannotMakeFolder =
    "Unable to add image to mobile directory.Check if there is enough free space on your hard drive and you have "
    "permissions to write to folder where the application is installed.";
const char *const kCannotCopyImage =
    "Unable to add image to mobile directory. Check if there is enough free space on your hard drive and you have "
    "permissions to write to folder where the application is installed.";

// The base-name rule lets "a.b" pass beside a folder "a.b" (base "a"); a sibling with the very
// same text, in any ASCII case, stands for the same disk entry and must block the name as well.
bool HasSiblingNamed(const TLogoNode *parent, std::string_view name, const TLogoNode *except)
{
    for (int i = 0; i < parent->Count(); ++i) {
        const TLogoNode *child = parent->Item(i);
        if (child != except && SameTextAscii(child->Text(), name))
            return true;
    }
    return false;
}

// Whether every name on the node's way up is one path component, so that its disk path names an
// entry inside its parent's folder. Nodes read from a damaged index could break this; removing or
// moving what such a path names would harm another node.
bool HasOwnPath(const TLogoNode *node)
{
    for (const TLogoNode *n = node; n && n->Parent(); n = n->Parent())
        if (!IsValidNodeName(n->Text()))
            return false;
    return true;
}

// Copies what the node and its subtree stand for from from to to, a new entry: the logos' files,
// and the folders made anew. Everything made is listed in made; a twin's entry is made once.
bool CopyEntries(const TLogoNode *node, const std::string &from, const std::string &to, std::vector<std::string> &made)
{
    const bool madeBefore = std::find(made.begin(), made.end(), to) != made.end();
    if (node->Kind() == nkLogo) {
        if (madeBefore)
            return true;
        if (!CopyFileA(from, to, true))
            return false;
        made.push_back(to);
        return true;
    }
    if (!madeBefore) {
        if (FileExists(to) || DirectoryExists(to) || !ForceDirectories(to))
            return false;
        made.push_back(to);
    }
    for (int i = 0; i < node->Count(); ++i) {
        const std::string &name = node->Item(i)->Text();
        if (!IsValidNodeName(name) || !CopyEntries(node->Item(i), from + '/' + name, to + '/' + name, made))
            return false;
    }
    return true;
}

// Gives the node's disk entry the path to. An entry that another node stands for stays where it
// is for that node, and the renamed node gets a copy of its own; a failed copy is taken back.
bool MoveDiskEntry(const TLogoNode *node, const std::string &from, const std::string &to)
{
    if (!node->SharesDiskEntry())
        return MoveFileA(from, to);
    std::vector<std::string> made;
    if (CopyEntries(node, from, to, made))
        return true;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DirectoryExists(*it) ? RemoveDirectoryA(*it) : DeleteFileA(*it);
    return false;
}

} // namespace

TLogoTreeEditor::TLogoTreeEditor(TLogoTree &tree, TPromptService &prompts, std::function<bool()> uploadRunning)
    : FTree(tree), FPrompts(prompts), FUploadRunning(std::move(uploadRunning))
{
}

void TLogoTreeEditor::Newfolder()
{
    TLogoNode *parent = FTree.SelectedFolder();
    if (!parent)
        return;
    std::string name = FTree.MakeUniqueFolderName(parent);
    int position = parent->Count();
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Item(i)->Kind() == nkLogo) {
            position = i;
            break;
        }

    if (!FPrompts.InputQuery("New folder name", "Enter new folder name:", name))
        return;
    // An entry on disk without a node (left by a crash, or put there by hand) takes the name as a
    // sibling would: a new folder must not quietly join a folder of someone else's files.
    if (!FTree.IsNameFree(parent, name) || HasSiblingNamed(parent, name, nullptr) ||
        !FTree.IsNameFreeOnDisk(parent, name)) {
        FPrompts.ShowError(kNameTaken);
        return;
    }
    if (!IsValidNodeName(name) || !ForceDirectories(FTree.GetFolderPath(parent) + name)) {
        FPrompts.ShowError(kCannotCreateFolder);
        return;
    }

    TLogoNode *node = FTree.InsertChild(parent, position, std::make_unique<TLogoDirObject>(nkFolder, name));
    FTree.Select(node);
}

void TLogoTreeEditor::RenameSelected()
{
    TLogoNode *node = FTree.Selected();
    if (!node || !node->Parent())
        return;
    if (node->Kind() == nkLogo)
        RenameLogo(node);
    else if (node->Kind() == nkFolder)
        RenameFolder(node);
}

void TLogoTreeEditor::RenameLogo(TLogoNode *node)
{
    const std::string old = node->Text();
    const std::string ext(ExtractExtension(old));
    const std::string base(BaseName(old));

    std::string entered = base;
    if (!FPrompts.InputQuery("New Logo name", "Enter new logo name:", entered))
        return;
    if (SameTextAscii(entered, base))
        return; // a change of letter case alone is not carried out

    TLogoNode *parent = node->Parent();
    const std::string newName = entered + ext;
    if (!FTree.IsNameFree(parent, entered) || HasSiblingNamed(parent, newName, node)) {
        FPrompts.ShowError(kNameTaken);
        return;
    }
    // An empty entry would leave only the extension, a name without a base.
    const bool valid = !entered.empty() && entered.find('/') == std::string::npos && IsValidNodeName(newName);
    // A file without a node that has the name in another letter case keeps it, as it does for
    // new folders and logos.
    const std::string folder = FTree.GetFolderPath(parent);
    if (!valid || !HasOwnPath(node) || !FTree.IsNameFreeOnDisk(parent, entered, old) ||
        !MoveDiskEntry(node, folder + old, folder + newName)) {
        FPrompts.ShowError(kCannotRenameLogo);
        return;
    }
    FTree.SetNodeName(node, newName);
}

void TLogoTreeEditor::RenameFolder(TLogoNode *node)
{
    const std::string old = node->Text();

    std::string entered = old;
    if (!FPrompts.InputQuery("New Folder name", "Enter new folder name:", entered))
        return;
    if (SameTextAscii(entered, old))
        return;

    TLogoNode *parent = node->Parent();
    if (!FTree.IsNameFree(parent, entered) || HasSiblingNamed(parent, entered, node)) {
        FPrompts.ShowError(kNameTaken);
        return;
    }
    const std::string folder = FTree.GetFolderPath(parent);
    if (!IsValidNodeName(entered) || !HasOwnPath(node) || !FTree.IsNameFreeOnDisk(parent, entered, old) ||
        !MoveDiskEntry(node, folder + old, folder + entered)) {
        FPrompts.ShowError(kCannotRenameFolder);
        return;
    }
    FTree.SetNodeName(node, entered);
}

void TLogoTreeEditor::DeleteSelected()
{
    if (FUploadRunning && FUploadRunning()) {
        FPrompts.ShowWarning(kUploadRunning);
        return;
    }
    TLogoNode *node = FTree.Selected();
    if (!node || !node->Parent())
        return;
    if (node->Kind() == nkLogo)
        DeleteLogo(node);
    else if (node->Kind() == nkFolder && !node->HasChildren())
        DeleteEmptyFolder(node);
    else if (node->Kind() == nkFolder)
        DeleteFolderTree(node);
}

void TLogoTreeEditor::DeleteLogo(TLogoNode *node)
{
    if (!FPrompts.Confirm(kConfirmDeleteLogo))
        return;
    if (!HasOwnPath(node) || (!node->SharesDiskEntry() && !DeleteFileA(FTree.GetNodePath(node)))) {
        FPrompts.ShowError(kCannotDeleteLogo);
        return;
    }
    FlushFolder(FTree.GetFolderPath(node->Parent()));
    FTree.RemoveNode(node);
}

void TLogoTreeEditor::DeleteEmptyFolder(TLogoNode *node)
{
    if (!FPrompts.Confirm(kConfirmDeleteFolder))
        return;
    if (!HasOwnPath(node) || (!node->SharesDiskEntry() && !RemoveDirectoryA(FTree.GetNodePath(node)))) {
        FPrompts.ShowError(kCannotDeleteFolder);
        return;
    }
    FlushFolder(FTree.GetFolderPath(node->Parent()));
    FTree.RemoveNode(node);
}

void TLogoTreeEditor::DeleteFolderTree(TLogoNode *node)
{
    if (!FPrompts.Confirm(kConfirmDeleteTree))
        return;
    const std::string parentFolder = FTree.GetFolderPath(node->Parent());
    bool deleted = false;
    {
        // One write of the index for the whole tree, rather than one for each node, and before
        // a failure's box; the folder's removals reach the disk before that write.
        const TLogoTree::TChangeGroup group(FTree);
        deleted = DeleteNodeTree(node);
        FlushFolder(parentFolder);
    }
    if (!deleted)
        FPrompts.ShowError(kCannotDeleteFolder);
}

bool TLogoTreeEditor::DeleteNodeTree(TLogoNode *node)
{
    if (!node->Parent())
        return false; // the root and its folder are never deleted
    const int children = node->Count();
    for (int i = node->Count() - 1; i >= 0; --i)
        if (!DeleteNodeTree(node->Item(i)))
            break;
    const std::string path = FTree.GetNodePath(node);
    // A folder that stays keeps its removals with one flush: one for each entry would take
    // seconds for a large folder on a slow disk. (The caller flushes the folder this node was in.)
    const auto keptFolder = [&] {
        if (node->Count() < children)
            FlushFolder(path);
        return false;
    };
    if (node->HasChildren() || !HasOwnPath(node))
        return keptFolder();
    // The entry goes with the last node that stands for it.
    if (!node->SharesDiskEntry() && !(node->Kind() == nkLogo ? DeleteFileA(path) : RemoveDirectoryA(path)))
        return keptFolder();
    FTree.RemoveNode(node);
    return true;
}

TLogoNode *TLogoTreeEditor::AddImageToDirectory(const std::string &fileName, const TLogoDirObject &logoTemplate,
                                                const std::function<void(const std::string &)> &copied)
{
    TLogoNode *target = FTree.SelectedFolder();
    const std::string_view filePart = ExtractFileNamePart(fileName);
    const std::string_view ext = ExtractExtension(filePart);
    const std::string_view base = BaseName(filePart);

    const std::string folder = FTree.GetFolderPath(target);
    const std::string name = FTree.MakeUniqueLogoName(target, base) + std::string(ext);

    if (!DirectoryExists(folder) && !ForceDirectories(folder)) {
        FPrompts.ShowError(kCannotMakeFolder);
        return nullptr;
    }
    // A path that names no file ("photos/", "..") gives no name a node could stand for.
    if (!IsValidNodeName(name)) {
        FPrompts.ShowError(kCannotCopyImage);
        return nullptr;
    }
    // A copy of this name cut off by the end of the program (a kill, a power cut) left its
    // temporary file; the name itself stayed free.
    RemoveLeftoverTempFiles(folder + name);
    // The name was free on disk a moment ago; another program's file made since is kept all the same.
    if (!CopyFileA(fileName, folder + name, true)) {
        FPrompts.ShowError(kCannotCopyImage);
        return nullptr;
    }
    if (copied)
        copied(folder + name);

    auto record = std::make_unique<TLogoDirObject>(logoTemplate);
    record->Kind = nkLogo; // the node stands for a picture file, whatever the template says
    record->Name = name;
    TLogoNode *node = FTree.AddChild(target, std::move(record));
    FTree.Select(node);
    return node;
}

} // namespace vantorel
