/*
 * Keeps the style's width for each record line but sets its height to the font's pixel size.
 */
#include "manager/record_list_delegate.h"

#include <QFontInfo>

namespace velmora {

QSize RecordListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // QFontInfo gives the size of the font actually matched, not the size requested.
    size.setHeight(QFontInfo(option.font).pixelSize());
    return size;
}

}  // namespace velmora
