#include "ItemHighlight.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vantorel {

namespace {

class THoverItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if ((option.state & QStyle::State_MouseOver) && !(option.state & QStyle::State_Selected)) {
            // A light shade of the selection's colour: the selected item stays the one that stands out.
            QColor hover = option.palette.color(QPalette::Highlight);
            hover.setAlpha(64);
            painter->fillRect(option.rect, hover);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

void KeepCurrentHighlighted(QAbstractItemView &view)
{
    // Queued: the view clears the selection in the middle of its own handling of a click or a
    // key, after the current item has been settled.
    QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, &view, [&view] {
        QMetaObject::invokeMethod(
            &view,
            [&view] {
                QItemSelectionModel *selection = view.selectionModel();
                const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
                if (current.isValid() && !selection->isSelected(current))
                    selection->select(current, QItemSelectionModel::ClearAndSelect);
            },
            Qt::QueuedConnection);
    });
}

void HighlightItemsUnderMouse(QAbstractItemView &view)
{
    view.viewport()->setAttribute(Qt::WA_Hover);
    view.setItemDelegate(new THoverItemDelegate(&view));
}

} // namespace vantorel
