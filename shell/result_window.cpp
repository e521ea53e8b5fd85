/*
 * Shows one run's report in a dialog and saves it on request. ShowRun stores the report first and
 * derives the texts and the picture from it, so the save methods, which read report_ and the run
 * held by picture_, write the run on display. SavePicture and SaveSummary return a problem text,
 * or nothing on success. The two Ask methods put a file dialog before them and a warning box after
 * a failure.
 */
#include "shell/result_window.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "cli/json_summary.h"
#include "cli/run_driver.h"
#include "report/report_file.h"
#include "shell/result_texts.h"

namespace disktest::shell {
namespace {

// Room between the main window and this one, in pixels.
constexpr int gap = 8;
// The bottom line's type against the window's.
constexpr double bottomLineScale = 1.6;

std::optional<QString> WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // The checks stop at the first step that fails, so errorString tells of that one. A short write
  // counts as a failure. The flush brings out errors of buffered bytes, such as a full disk, while
  // they can still be reported.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes) != bytes.size() || !file.flush()) {
    return QCoreApplication::translate("ResultWindow", "%1 could not be written: %2")
        .arg(path, file.errorString());
  }
  return std::nullopt;
}

// The name the person gave, with the extension of the kind chosen when it has none.
QString WithExtension(const QString& path, const QString& extension) {
  // "run" with "png" becomes "run.png", but "run.svg" stays as typed even when PNG was the kind
  // chosen.
  return QFileInfo(path).suffix().isEmpty() ? path + "." + extension : path;
}

}  // namespace

ResultWindow::ResultWindow() {
  setObjectName("ResultWindow");
  setWindowTitle(tr("disktest: result"));
  setModal(false);
  // Only the main window's closing ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setMinimumSize(ResultWindowMinimumSize);
  resize(ResultWindowSize);

  bottomLine_.setObjectName("bottomLine");
  QFont large = font();
  large.setPointSizeF(large.pointSizeF() * bottomLineScale);
  large.setBold(true);
  bottomLine_.setFont(large);
  bottomLine_.setWordWrap(true);
  // As plain text, a character such as < in the line is shown and not taken for markup.
  bottomLine_.setTextFormat(Qt::PlainText);
  bottomLine_.setTextInteractionFlags(Qt::TextSelectableByMouse);

  figures_.setObjectName("figures");
  figures_.setWordWrap(true);
  figures_.setTextFormat(Qt::PlainText);
  figures_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  figures_.setAlignment(Qt::AlignLeft | Qt::AlignTop);

  picture_.setObjectName("picture");
  picture_.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  savePicture_.setObjectName("savePicture");
  savePicture_.setText(tr("Save &picture..."));
  saveSummary_.setObjectName("saveSummary");
  saveSummary_.setText(tr("Save &summary..."));
  close_.setObjectName("close");
  close_.setText(tr("&Close"));
  close_.setDefault(true);
  connect(&savePicture_, &QPushButton::clicked, this, &ResultWindow::AskAndSavePicture);
  connect(&saveSummary_, &QPushButton::clicked, this, &ResultWindow::AskAndSaveSummary);
  connect(&close_, &QPushButton::clicked, this, &QDialog::close);

  // The layouts take the widgets as children; the widgets are members, destroyed after them.
  auto buttons = std::make_unique<QHBoxLayout>();
  buttons->addWidget(&savePicture_);
  buttons->addWidget(&saveSummary_);
  buttons->addStretch(1);
  buttons->addWidget(&close_);
  auto column = std::make_unique<QVBoxLayout>();
  column->addWidget(&bottomLine_);
  column->addWidget(&figures_);
  // The picture alone has a stretch factor, so it takes the height that the texts and buttons
  // leave.
  column->addWidget(&picture_, 1);
  column->addLayout(buttons.release());
  setLayout(column.release());
  setTabOrder(&figures_, &savePicture_);
  setTabOrder(&savePicture_, &saveSummary_);
  setTabOrder(&saveSummary_, &close_);
}

void ResultWindow::ShowRun(RunReport report, const QWidget& mainWindow) {
  // The parameter is moved from here on; everything below reads report_.
  report_ = std::move(report);
  const ResultTexts texts = ResultTextsOf(report_);
  bottomLine_.setText(texts.bottomLine);
  figures_.setText(texts.figures.join('\n'));
  figures_.setVisible(!texts.figures.isEmpty());
  report::SummaryReading reading = report::ReadRunReport(report_);
  picture_.SetRun(std::move(reading.summary),
                  tr("No picture: the run's summary is %1")
                      .arg(QString::fromStdString(reading.problem)));
  // A window that is already open keeps its place and size, and only its contents change.
  if (!isVisible()) {
    PlaceBeside(mainWindow);
    show();
  }
  // Enter and Esc both close it at once; saving is a Tab away.
  close_.setFocus();
  raise();
  activateWindow();
}

void ResultWindow::PlaceBeside(const QWidget& mainWindow) {
  const QRect main = mainWindow.frameGeometry();
  const QScreen* screen = mainWindow.screen();
  // The frame's margins are known once the window has its platform window.
  winId();
  const QSize frame = frameGeometry().size() - size();
  const QRect room = screen != nullptr ? screen->availableGeometry()
                                       : QRect(main.topLeft(), size() + frame);
  // The minimum is applied last and wins over the room. Room of 800 x 560 with a frame of 10 x 40
  // leaves 790 x 520, which is raised to 790 x 540, or 800 x 580 with the frame.
  const QSize wanted =
      ResultWindowSize.boundedTo(room.size() - frame).expandedTo(minimumSize()) + frame;
  resize(wanted - frame);
  // QRect's right and bottom are the last pixels inside, hence each + 1. A main window 800 wide at
  // x 100 has its right at 899, so this one goes to 908; 910 wide, it needs 1818 pixels and fits a
  // screen of 1920.
  QPoint place(main.right() + 1 + gap, main.top());
  if (place.x() + wanted.width() > room.right() + 1) {
    // With that main window at x 1000, the right side would need 2718 pixels, so the place is 1000
    // - 8 - 910 = 82.
    place.setX(main.left() - gap - wanted.width());
  }
  // Neither side has room: the window lines up with the screen's right edge, over the main window
  // if need be. When it is wider than the room, the next step keeps its left edge visible.
  if (place.x() < room.left()) place.setX(room.right() + 1 - wanted.width());
  place.setX(std::max(place.x(), room.left()));
  // std::clamp needs an upper bound no lower than the lower one. The inner max keeps that true for
  // a window taller than the room, which then starts at the top.
  place.setY(std::clamp(place.y(), room.top(),
                        std::max(room.top(), room.bottom() + 1 - wanted.height())));
  move(place);
}

std::optional<QString> ResultWindow::SavePicture(const QString& path) const {
  if (!picture_.Run()) return tr("There is no picture to save.");
  // Drawn anew at the default size, so the file does not depend on the size of the window.
  const report::DrawnPicture drawn =
      report::DrawReport({*picture_.Run()}, path.toStdString(), report::DefaultPictureSize);
  if (drawn.bytes.isEmpty()) return QString::fromStdString(drawn.problem);
  return WriteFile(path, drawn.bytes);
}

std::optional<QString> ResultWindow::SaveSummary(const QString& path) const {
  const nlohmann::json summary = cli::JsonSummary(report_, cli::ExitStatusOf(report_));
  // As disktest-cli prints it: texts that are not UTF-8 replaced, and a line break at the end.
  const std::string text =
      summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return WriteFile(path, QByteArray::fromStdString(text));
}

void ResultWindow::AskAndSavePicture() {
  const QString png = tr("PNG picture (*.png)");
  const QString svg = tr("SVG picture (*.svg)");
  // Goes in as the filter selected at first and comes back as the one the person chose.
  QString kind = png;
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save picture"), QString::fromStdString("disktest-" + report_.command + ".png"),
      png + ";;" + svg, &kind);
  if (path.isEmpty()) return;
  if (const auto problem = SavePicture(WithExtension(path, kind == svg ? "svg" : "png"))) {
    QMessageBox::warning(this, tr("Save picture"), *problem);
  }
}

void ResultWindow::AskAndSaveSummary() {
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save summary"), QString::fromStdString("disktest-" + report_.command + ".json"),
      tr("JSON summary (*.json)"));
  // A cancelled dialog gives an empty path, and nothing is written.
  if (path.isEmpty()) return;
  if (const auto problem = SaveSummary(WithExtension(path, "json"))) {
    QMessageBox::warning(this, tr("Save summary"), *problem);
  }
}

}  // namespace disktest::shell
