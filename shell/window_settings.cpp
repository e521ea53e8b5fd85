/*
 * Reads the window's boxes in two ways. SettingsOf cuts each text to its limit and has
 * SettingsFromTexts interpret it, while SettingsAsGivenOf copies the texts uncut for the report.
 * Both read the live widgets, so they describe the same test only if no box changes between the
 * two calls.
 */
#include "shell/window_settings.h"

#include "core/settings_texts.h"
#include "shell/main_window.h"

namespace disktest::shell {
namespace {

std::string BoxText(const QComboBox& box, std::size_t maxChars) {
  return CutInCharacters(box.currentText(), maxChars);
}

}  // namespace

std::string CutInCharacters(const QString& text, std::size_t maxChars) {
  // Counts in UTF-16 units: for one letter, one emoji and another letter with maxChars 2, at goes
  // 0, 1, 3, and left(3) keeps the letter and the whole emoji.
  qsizetype at = 0;
  for (std::size_t characters = 0; at < text.size() && characters < maxChars; ++characters) {
    // A character beyond the 16-bit range takes two units.
    at += text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
  }
  return text.left(at).toStdString();
}

RunSettings SettingsOf(const TFm_DT& window) {
  const SettingsTexts texts{
      BoxText(window.KUB_BuffSize, SettingsTextMax),
      BoxText(window.RW_Value_Add, SettingsTextMax),
      BoxText(window.Rand_ReqSize, SettingsTextMax),
      BoxText(window.File_cbox, TargetPathMax),
      OpenOptions{window.NO_BUFFERING.isChecked(), window.WRITE_THROUGH.isChecked(),
                  window.RANDOM_ACCESS.isChecked()},
  };
  return SettingsFromTexts(texts);
}

SettingsAsGiven SettingsAsGivenOf(const TFm_DT& window) {
  SettingsAsGiven given;
  given.block = window.KUB_BuffSize.currentText().toStdString();
  given.increment = window.RW_Value_Add.currentText().toStdString();
  given.request = window.Rand_ReqSize.currentText().toStdString();
  given.target = window.File_cbox.currentText().toStdString();
  given.unbuffered = window.NO_BUFFERING.isChecked();
  given.writeThrough = window.WRITE_THROUGH.isChecked();
  given.randomAccess = window.RANDOM_ACCESS.isChecked();
  return given;
}

}  // namespace disktest::shell
