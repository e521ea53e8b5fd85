// An edit with its label on its left, as one control.
#pragma once

#include <QLabel>
#include <QLineEdit>

namespace disktest::shell {

class LabeledEdit : public QLineEdit {
 public:
  // Both the edit and its label are children of parent.
  explicit LabeledEdit(QWidget* parent);

  // Places the edit at geometry and its label 5 pixels to its left, centred on the edit's
  // height, as wide as caption is in font and labelHeight high.
  void Place(const QRect& geometry, const QString& caption, const QFont& font, int labelHeight);

  QLabel EditLabel;
};

// The gap between a labelled edit and its label.
inline constexpr int LabelSpacing = 5;

}  // namespace disktest::shell
