#pragma once

class QAbstractItemView;

namespace vantorel {

// The current item of a single-selection view stays highlighted. A click on empty space or on an
// item that cannot be selected, or Ctrl with a click on the current item, clears the highlight
// while the item stays current, and a command would then act on an item that does not look
// selected. Called once the view has its model.
void KeepCurrentHighlighted(QAbstractItemView &view);

// The item under the mouse is highlighted, also in styles that draw no hover look of their own.
void HighlightItemsUnderMouse(QAbstractItemView &view);

} // namespace vantorel
