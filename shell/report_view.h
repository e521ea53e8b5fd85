// The picture of one run, drawn by report/ at the widget's size each time it is painted.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "report/run_summary.h"

namespace disktest::shell {

class ReportView : public QWidget {
  Q_OBJECT

 public:
  explicit ReportView(QWidget* parent = nullptr);

  // The run to draw; without one, why there is no picture.
  void SetRun(std::optional<report::RunSummary> run, const QString& problem);
  const std::optional<report::RunSummary>& Run() const { return run_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<report::RunSummary> run_;
  QString problem_;
};

}  // namespace disktest::shell
