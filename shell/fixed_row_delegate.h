// Draws list items in rows of one fixed height.
#pragma once

#include <QStyledItemDelegate>

namespace disktest::shell {

class FixedRowDelegate : public QStyledItemDelegate {
 public:
  explicit FixedRowDelegate(int rowHeight) : rowHeight_(rowHeight) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
  }

 private:
  int rowHeight_;
};

}  // namespace disktest::shell
