#include "LongWork.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace vantorel {

namespace {

// How long the window manager and the windows get; a closed window's frame goes within it.
constexpr int kRepaintWaitMs = 25;

} // namespace

void LetScreenRepaint()
{
    QEventLoop wait;
    QTimer::singleShot(kRepaintWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

TLongWork::TLongWork(QWidget &window)
    : FWindow(window), FHadCursor(window.testAttribute(Qt::WA_SetCursor)), FCursor(window.cursor())
{
    FWindow.setCursor(Qt::WaitCursor);
    LetScreenRepaint(); // which also shows the cursor
}

TLongWork::~TLongWork()
{
    if (FHadCursor)
        FWindow.setCursor(FCursor);
    else
        FWindow.unsetCursor();
}

} // namespace vantorel
