#pragma once

#include <QCursor>

class QWidget;

namespace vantorel {

// Lets the screen repaint what closed or hid a moment ago, taking no input meanwhile: the window
// manager takes a closed window's frame away, and the windows under it paint their part.
void LetScreenRepaint();

// Work the user waits for on the window's thread. Before it starts, what the user closed to start
// it (a dialog, a menu, a list that dropped down) is painted away; until it ends the window shows
// the wait cursor.
class TLongWork {
public:
    explicit TLongWork(QWidget &window);
    ~TLongWork();
    TLongWork(const TLongWork &) = delete;
    TLongWork &operator=(const TLongWork &) = delete;

private:
    QWidget &FWindow;
    bool FHadCursor;
    QCursor FCursor;
};

} // namespace vantorel
