#pragma once

#include "LogoDirObject.h"
#include "LogoTree.h"

namespace vantorel {

// Brings back into the tree what a damaged logo index no longer lists: every folder and picture
// file (".BMP", ".JPG", ".JPEG", ".GIF", ".PNG" in any case) below the library folder that no
// node stands for becomes a node after its folder's other nodes, in name order; a folder as a new
// folder, a picture as a copy of the logo template. Hidden entries and links are passed over.
// Returns the number of nodes added.
int AddUnlistedDiskEntries(TLogoTree &tree, const TLogoDirObject &logoTemplate);

} // namespace vantorel
