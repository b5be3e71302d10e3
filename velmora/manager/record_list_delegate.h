#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// Record list lines as high as the font's em square, as the lines of a Windows list box are:
// the list's design height then shows a page of 14 lines at its 18-point font, even with faces
// whose line spacing is much taller than their glyphs.
class RecordListDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace velmora
