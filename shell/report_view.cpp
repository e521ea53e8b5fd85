/*
 * Keeps a run or a problem text and asks for a repaint, in which paintEvent draws the run or,
 * without one, the text centred and wrapped on the palette's base colour.
 */
#include "shell/report_view.h"

#include <QPainter>

#include "report/report_picture.h"

namespace disktest::shell {

ReportView::ReportView(QWidget* parent) : QWidget(parent) {}

void ReportView::SetRun(std::optional<report::RunSummary> run, const QString& problem) {
  run_ = std::move(run);
  problem_ = problem;
  update();
}

void ReportView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (run_) {
    report::PaintReport(painter, QSizeF(size()), {*run_});
    return;
  }
  painter.fillRect(rect(), palette().base());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, problem_);
}

}  // namespace disktest::shell
