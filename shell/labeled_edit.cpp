/*
 * Keeps an edit and its label together as siblings under one parent, placing the label from the
 * measured width of its caption.
 */
#include "shell/labeled_edit.h"

#include <QFontMetrics>

namespace disktest::shell {

LabeledEdit::LabeledEdit(QWidget* parent) : QLineEdit(parent), EditLabel(parent) {
  EditLabel.setBuddy(this);
}

void LabeledEdit::Place(const QRect& geometry, const QString& caption, const QFont& font,
                        int labelHeight) {
  setGeometry(geometry);
  EditLabel.setFont(font);
  EditLabel.setText(caption);
  const int width = QFontMetrics(font).horizontalAdvance(caption);
  // For an edit at 200 and a caption 60 wide, the label starts at 200 - 5 - 60 = 135.
  EditLabel.setGeometry(geometry.left() - LabelSpacing - width,
                        geometry.top() + (geometry.height() - labelHeight) / 2, width,
                        labelHeight);
}

}  // namespace disktest::shell
