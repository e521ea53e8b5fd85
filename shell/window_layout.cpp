// The window's controls: position, size, caption, items and presets.
#include "shell/window_layout.h"

#include "core/progress.h"
#include "shell/main_window.h"

namespace disktest::shell {

QFont WindowFont() {
  QFont font;
  font.setFamilies({WindowFontFamily, ChineseFontFamily});
  // A size in pixels, not points, keeps the text in proportion to the fixed pixel geometry below,
  // whatever the screen's DPI.
  font.setPixelSize(FontPixelSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace disktest::shell

namespace {

// The Chinese captions are plain char literals, so this source must stay UTF-8 encoded.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

void SetUpCombo(QComboBox& combo, const QRect& geometry, std::initializer_list<const char*> items,
                const char* text) {
  combo.setGeometry(geometry);
  combo.setEditable(true);
  // Typed texts are taken as they stand and never become items.
  combo.setInsertPolicy(QComboBox::NoInsert);
  for (const char* item : items) combo.addItem(Text(item));
  // Adding the first item to an empty combo box selects it. The selection is cleared before the
  // text is set, because the preset need not be an item: Rand_ReqSize shows "8M" while its list
  // holds a longer text that begins with 8M.
  combo.setCurrentIndex(-1);
  combo.setEditText(Text(text));
}

void SetUpLabel(QLabel& label, const QRect& geometry, const char* caption) {
  label.setGeometry(geometry);
  label.setText(Text(caption));
}

void SetUpCheckBox(QCheckBox& box, const QRect& geometry, const char* caption) {
  box.setGeometry(geometry);
  box.setText(Text(caption));
  box.setChecked(false);
}

void SetUpButton(QPushButton& button, const QRect& geometry, const char* caption) {
  button.setGeometry(geometry);
  button.setText(Text(caption));
  // In a dialog, Enter would otherwise press an auto-default button that has the focus.
  button.setAutoDefault(false);
}

}  // namespace

void TFm_DT::LayOut() {
  using namespace disktest::shell;
  setObjectName("Fm_DT");
  const QFont font = WindowFont();
  setFont(font);
  QPalette face = palette();
  // The window takes the buttons' face colour; the palette must be set back on the widget, and the
  // background filled, for it to show.
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  move(WindowPosition);
  // The controls below reach exactly this far: the right column ends at 593 + 105 = 698, and the
  // lowest boxes at 241 + 20 = 261. Moving either outwards needs a larger ClientSize.
  setFixedSize(ClientSize);

  ListBox1.setGeometry(0, 0, 469, 213);
  ListBox1.setItemDelegate(&rowDelegate_);
  // Lets the view measure one row for the whole list, which holds only while every row has the
  // same height.
  ListBox1.setUniformItemSizes(true);

  SetUpLabel(Label1, {472, 6, 108, LineHeight}, "程序内部读写块大小");
  SetUpCombo(KUB_BuffSize, {592, 2, 105, 20}, {"4K", "8K", "32K", "64K", "8M", "32M"}, "64K");
  SetUpLabel(Label3, {472, 30, 108, LineHeight}, "程序内部读写值增量");
  SetUpCombo(RW_Value_Add, {592, 25, 105, 20}, {"0", "1"}, "1");
  SetUpLabel(Label2, {474, 50, 108, LineHeight}, "随机读测试的块大小");
  SetUpCombo(Rand_ReqSize, {592, 49, 105, 20}, {"8M(快速基准)8m", "32M(充分基准)32m"}, "8M");

  SetUpCheckBox(RANDOM_ACCESS, {477, 75, 209, 17}, "随机读取");
  SetUpCheckBox(WRITE_THROUGH, {477, 96, 217, 17}, "写不使用cache");
  SetUpCheckBox(NO_BUFFERING, {477, 119, 217, 17}, "读写都不使用系统Cache");

  SetUpButton(Seq_Write, {476, 146, 105, 25}, "写文件");
  SetUpButton(Seq_Read, {593, 146, 105, 25}, "校验写的文件");
  SetUpButton(Rand_Read, {477, 192, 105, 25}, "随机读测试");
  SetUpButton(Direct_Stream, {593, 192, 105, 25}, "Direct_Stream");
  SetUpButton(Stop, {540, 232, 105, 25}, "停止");

  // The labels of Total_Bytes and Total_Size have a character height of 12 where the window's
  // font has a cell height of 12; the window's font is set by its pixel (character) height, so
  // all three labels share it.
  Speed.Place({66, 217, 166, 20}, Text("总平均速度"), font, LineHeight);
  Total_Bytes.Place({298, 217, 169, 20}, Text("读写字节"), font, LineHeight);
  Total_Size.Place({298, 241, 169, 20}, Text("文件大小"), font, LineHeight);

  SetUpCombo(File_cbox, {10, 241, 223, 20},
             {R"(\\.\PHYSICALDRIVE2)", R"(\\.\P:)", R"(P:\KUBTEST.IMG)", R"(D:\TIRAS.IMG)"},
             R"(\\.\PHYSICALDRIVE2)");
  // SetUpCombo leaves no item selected, although the text equals the first one; this selects it.
  File_cbox.setCurrentIndex(0);

  // Only the interval is set here; LayOut does not start the timer.
  Timer1.setInterval(static_cast<int>(disktest::TimerIntervalMs));
}
