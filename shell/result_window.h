// The result of the window's last attended test, in a window of its own beside the main
// window: the bottom line in large type, the figures as disktest-cli prints them, the picture
// at the window's size, and buttons to save the picture and the JSON summary. Not modal; Esc
// and Close close it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <optional>

#include "core/run_report.h"
#include "shell/report_view.h"

namespace disktest::shell {

// Small enough for a 1024 x 768 screen beside nothing, large enough for the picture's texts.
inline constexpr QSize ResultWindowMinimumSize(640, 540);
inline constexpr QSize ResultWindowSize(900, 700);

class ResultWindow : public QDialog {
  Q_OBJECT

 public:
  ResultWindow();

  // Replaces what the window shows with report, and shows it beside mainWindow (on its right
  // where the screen has room, else on its left, else where the screen has room).
  void ShowRun(RunReport report, const QWidget& mainWindow);

  // Writes the picture, PNG or SVG by path's extension, as disktest-cli --report draws it; or
  // the JSON summary that disktest-cli --json prints. The problem in one line when not written.
  std::optional<QString> SavePicture(const QString& path) const;
  std::optional<QString> SaveSummary(const QString& path) const;

 private:
  void AskAndSavePicture();
  void AskAndSaveSummary();
  void PlaceBeside(const QWidget& mainWindow);

  QLabel bottomLine_;
  QLabel figures_;
  ReportView picture_;
  QPushButton savePicture_;
  QPushButton saveSummary_;
  QPushButton close_;
  RunReport report_;
};

}  // namespace disktest::shell
