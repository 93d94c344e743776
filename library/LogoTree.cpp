/*
 * Holds the logo directory as a tree of nodes owned by their parents, each with a record whose
 * name maps to a file or folder under the program folder. Changes go through TLogoTree, which
 * calls the observer before and after each insert or removal and reports the change to the change
 * handler; TChangeGroup gathers such reports into one. Paths join the texts of a node and its
 * ancestors, root included, and the name helpers test candidates against siblings and the folder's
 * disk entries, ignoring ASCII case. The tree also keeps the selection and moves it when a removal
 * takes the selected node.
 */
#include "LogoTree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "FileOps.h"
#include "TextRules.h"
#include "VantorelError.h"

namespace vantorel {

TLogoNode::TLogoNode(TLogoNode *parent, std::unique_ptr<TLogoDirObject> data, int image)
    : FParent(parent), FData(std::move(data)), FImageIndex(image)
{
}

// The root has no parent and counts as 0; any other node is found by a linear scan of its parent's
// children.
int TLogoNode::Index() const
{
    if (!FParent)
        return 0;
    const auto &siblings = FParent->FChildren;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

int TLogoNode::Level() const
{
    // The root is level 0 and its children level 1, the depth the index gives top-level entries.
    int level = 0;
    for (const TLogoNode *n = FParent; n; n = n->FParent)
        ++level;
    return level;
}

// Walks down from the root along this node's path, keeping at each step every child whose text
// equals the next name; if more than one node is left at the end, another node maps to the same
// path, as when two sibling folders named A each hold b.
bool TLogoNode::SharesDiskEntry() const
{
    std::vector<const TLogoNode *> chain; // this node and its ancestors below the root
    const TLogoNode *root = this;
    for (; root->FParent; root = root->FParent)
        chain.push_back(root);
    std::vector<const TLogoNode *> same{root}; // the nodes of the path walked so far
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        std::vector<const TLogoNode *> next;
        for (const TLogoNode *at : same)
            for (const auto &child : at->FChildren)
                if (child->Text() == (*step)->Text())
                    next.push_back(child.get());
        same = std::move(next);
    }
    return same.size() > 1;
}

TLogoTree::TLogoTree(std::string programFolder) : FProgramFolder(std::move(programFolder)) {}

TLogoTree::~TLogoTree() = default;

void TLogoTree::CreateRootNode()
{
    if (FObserver)
        FObserver->BeforeInsert(nullptr, 0);
    // The root's record has kind nkRoot and the root text, which RelativePath puts at the head of
    // every path; a second call replaces the whole tree.
    FRoot = std::make_unique<TLogoNode>(nullptr, std::make_unique<TLogoDirObject>(nkRoot, kRootText), kFolderImage);
    if (FObserver)
        FObserver->AfterInsert(nullptr, 0);
}

void TLogoTree::Changed(TLogoTreeChange change) const
{
    // Without a handler the report is dropped.
    if (FChangeHandler)
        FChangeHandler(change);
}

// The tree's handler is moved into the group and replaced by one that only notes which kind of
// change came; groups can nest, each keeping the handler before it.
TLogoTree::TChangeGroup::TChangeGroup(TLogoTree &tree) : FTree(tree), FHandler(std::move(tree.FChangeHandler))
{
    FTree.FChangeHandler = [this](TLogoTreeChange change) {
        (change == TLogoTreeChange::Entries ? FEntries : FFields) = true;
    };
}

TLogoTree::TChangeGroup::~TChangeGroup()
{
    FTree.FChangeHandler = std::move(FHandler);
    // On destruction the earlier handler is put back and gets one report, Entries winning over
    // Fields when both came; a group that saw no change reports nothing.
    if (FEntries || FFields)
        FTree.Changed(FEntries ? TLogoTreeChange::Entries : TLogoTreeChange::Fields);
}

TLogoNode *TLogoTree::AddChild(TLogoNode *parent, std::unique_ptr<TLogoDirObject> data)
{
    return InsertChild(parent, parent->Count(), std::move(data));
}

TLogoNode *TLogoTree::InsertChild(TLogoNode *parent, int position, std::unique_ptr<TLogoDirObject> data)
{
    // Out-of-range positions are clamped: a negative one inserts first, a large one appends.
    position = std::clamp(position, 0, parent->Count());
    const int image = data->Kind == nkLogo ? kLogoImage : kFolderImage;
    if (FObserver)
        FObserver->BeforeInsert(parent, position);
    auto node = std::make_unique<TLogoNode>(parent, std::move(data), image);
    TLogoNode *result = node.get();
    parent->FChildren.insert(parent->FChildren.begin() + position, std::move(node));
    if (FObserver)
        FObserver->AfterInsert(parent, position);
    Changed(TLogoTreeChange::Entries);
    return result;
}

bool TLogoTree::IsInside(const TLogoNode *node, const TLogoNode *ancestor) const
{
    for (const TLogoNode *n = node; n; n = n->Parent())
        if (n == ancestor)
            return true;
    return false;
}

void TLogoTree::RemoveNode(TLogoNode *node)
{
    TLogoNode *parent = node->Parent();
    if (!parent)
        return; // the root is never removed
    // Taken before the erase, while node is still among its parent's children.
    const int index = node->Index();

    TLogoNode *nextSelection = FSelected;
    // The selection goes when it is node itself or any node below it.
    const bool selectionGoes = FSelected && IsInside(FSelected, node);
    if (selectionGoes) {
        // It moves to the next sibling, else the previous one, else the parent: removing the last
        // of three children selects the second.
        if (index + 1 < parent->Count())
            nextSelection = parent->Item(index + 1);
        else if (index > 0)
            nextSelection = parent->Item(index - 1);
        else
            nextSelection = parent;
        // Cleared before the erase, so the selection never points at a destroyed node.
        FSelected = nullptr;
    }

    if (FObserver)
        FObserver->BeforeRemove(parent, index);
    // Erasing the owning pointer destroys node and its whole subtree.
    parent->FChildren.erase(parent->FChildren.begin() + index);
    if (FObserver)
        FObserver->AfterRemove();
    Changed(TLogoTreeChange::Entries);

    // Selecting after AfterRemove reports the new selection against the tree as it now stands.
    if (selectionGoes)
        Select(nextSelection);
}

void TLogoTree::SetNodeName(TLogoNode *node, std::string name)
{
    // Only the record's name changes; no file or folder on disk is renamed here.
    node->FData->Name = std::move(name);
    if (FObserver)
        FObserver->NodeChanged(node);
    Changed(TLogoTreeChange::Entries);
}

void TLogoTree::Select(TLogoNode *node)
{
    // Selecting the node already selected calls no observer.
    if (FSelected == node)
        return;
    FSelected = node;
    if (FObserver)
        FObserver->SelectionChanged(node);
}

void TLogoTree::Expand(TLogoNode *node)
{
    // Expanding is one-way and reported once per node; null is ignored.
    if (!node || node->FExpanded)
        return;
    node->FExpanded = true;
    if (FObserver)
        FObserver->NodeExpanded(node);
}

std::string TLogoTree::RelativePath(const TLogoNode *node) const
{
    std::vector<const TLogoNode *> chain;
    for (const TLogoNode *n = node; n; n = n->Parent())
        chain.push_back(n);
    std::string path;
    // Texts are joined root first with '/': root R, folder F and logo L.bmp give R/F/L.bmp.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += (*it)->Text();
    }
    return path;
}

// FProgramFolder is joined with no separator of its own; the folder path ends in '/' so a name can
// be appended to it.
std::string TLogoTree::GetFolderPath(const TLogoNode *node) const { return FProgramFolder + RelativePath(node) + '/'; }

std::string TLogoTree::GetNodePath(const TLogoNode *node) const { return FProgramFolder + RelativePath(node); }

std::string TLogoTree::GetLogoFileName(const TLogoNode *node) const
{
    // Only logo nodes have a file name; any other node, null included, throws.
    if (!node || node->Kind() != nkLogo)
        throw EVantorelError("Unable to get the full file name for non-logo tree node");
    return GetNodePath(node);
}

// Compares BaseName of each child's text with name, ignoring ASCII case.
bool TLogoTree::IsNameFree(const TLogoNode *parent, std::string_view name) const
{
    for (int i = 0; i < parent->Count(); ++i)
        if (SameTextAscii(BaseName(parent->Item(i)->Text()), name))
            return false;
    return true;
}

// The same test, except that a child whose base name equals except in any case is not counted, so
// a node being renamed does not block its own name.
bool TLogoTree::IsNameFreeExcept(const TLogoNode *parent, std::string_view name, std::string_view except) const
{
    for (int i = 0; i < parent->Count(); ++i) {
        const std::string_view base = BaseName(parent->Item(i)->Text());
        if (SameTextAscii(base, name) && !SameTextAscii(base, except))
            return false;
    }
    return true;
}

namespace {

// Whether a folder's entry has the base name or the whole name name, in any ASCII case: on a
// case-blind disk a new entry of that name would land on it.
bool EntryNamed(const std::string &entry, std::string_view name, std::string_view except)
{
    // except is matched exactly, not ignoring case.
    return entry != except && (SameTextAscii(BaseName(entry), name) || SameTextAscii(entry, name));
}

} // namespace

bool TLogoTree::IsNameFreeOnDisk(const TLogoNode *parent, std::string_view name, std::string_view except) const
{
    return EntriesInTheWay(parent, name, except).empty();
}

std::vector<std::string> TLogoTree::EntriesInTheWay(const TLogoNode *parent, std::string_view name,
                                                    std::string_view except) const
{
    // Lists the parent's folder on disk and keeps only the entries that would collide with name.
    std::vector<std::string> entries = FolderEntryNames(GetFolderPath(parent));
    std::erase_if(entries, [&](const std::string &entry) { return !EntryNamed(entry, name, except); });
    return entries;
}

std::string TLogoTree::MakeUniqueLogoName(const TLogoNode *parent, std::string_view base) const
{
    return FirstFreeName(parent, base, base);
}

std::string TLogoTree::MakeUniqueFolderName(const TLogoNode *parent) const
{
    return FirstFreeName(parent, "New Folder", "New Folder ");
}

std::string TLogoTree::FirstFreeName(const TLogoNode *parent, std::string_view first, std::string_view stem) const
{
    // The names taken, in lower case, gathered once: the children's base names, and the disk
    // entries' base names and whole names (as IsNameFree and IsNameFreeOnDisk compare them).
    // Trying the names one by one against the lists themselves took seconds in a folder of
    // thousands of numbered files.
    // Only names that begin as the candidates do can be one of them.
    const auto mayMatch = [&](std::string_view name) {
        // A prefix test ignoring ASCII case: with first "New Folder" and stem "New Folder ", "new
        // folder 12" is kept while "Photos" is never stored.
        return SameTextAscii(name.substr(0, first.size()), first) || SameTextAscii(name.substr(0, stem.size()), stem);
    };
    std::unordered_set<std::string> taken;
    const auto take = [&](std::string_view name) {
        if (mayMatch(name))
            taken.insert(AsciiLower(name));
    };
    for (int i = 0; i < parent->Count(); ++i)
        take(BaseName(parent->Item(i)->Text()));
    for (const std::string &entry : FolderEntryNames(GetFolderPath(parent))) {
        take(BaseName(entry));
        take(entry);
    }
    // Tries first, then stem followed by 2, 3 and on until the lower-cased candidate is not taken:
    // with New Folder and New Folder 2 taken, the result is New Folder 3.
    std::string candidate(first);
    for (long n = 2; taken.count(AsciiLower(candidate)) != 0; ++n)
        candidate = std::string(stem) + std::to_string(n);
    return candidate;
}

TLogoNode *TLogoTree::SelectedFolder() const
{
    // Starts at the selection, or the root when nothing is selected, and climbs from a logo to the
    // folder holding it.
    TLogoNode *node = FSelected ? FSelected : FRoot.get();
    while (node && node->Kind() == nkLogo)
        node = node->Parent();
    return node ? node : FRoot.get();
}

} // namespace vantorel
