// The window as it opens: every control where it belongs, with its caption, items and presets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <set>

#include "shell/application_identity.h"
#include "shell/window_layout.h"
#include "window_harness.h"

namespace disktest {
namespace {

using testing::WindowTest;

// One expected control: name is the object name used for the lookup, kind the Qt class it must
// inherit from, and geometry is relative to the window. The items are compared for combo boxes
// only, so the other rows leave them empty.
struct ControlCase {
  const char* name;
  const char* kind;
  QRect geometry;
  const char* text;  // caption, the combo box's text, or the label of a labelled edit
  std::vector<const char*> items;
};

// GoogleTest finds this overload by argument type and prints the control's name in its messages
// instead of the raw bytes of the row.
void PrintTo(const ControlCase& control, std::ostream* out) { *out << control.name; }

// Both the layout test and the glyph test walk this table, so a new row is checked for place, text
// and font together. Rectangles are x, y, width, height. A combo box's text need not be one of its
// items: Rand_ReqSize shows "8M", which is not in its list.
const ControlCase controls[] = {
    {"ListBox1", "QListWidget", {0, 0, 469, 213}, "", {}},
    {"Label1", "QLabel", {472, 6, 108, 12}, "程序内部读写块大小", {}},
    {"KUB_BuffSize", "QComboBox", {592, 2, 105, 20}, "64K",
     {"4K", "8K", "32K", "64K", "8M", "32M"}},
    {"Label3", "QLabel", {472, 30, 108, 12}, "程序内部读写值增量", {}},
    {"RW_Value_Add", "QComboBox", {592, 25, 105, 20}, "1", {"0", "1"}},
    {"Label2", "QLabel", {474, 50, 108, 12}, "随机读测试的块大小", {}},
    {"Rand_ReqSize", "QComboBox", {592, 49, 105, 20}, "8M",
     {"8M(快速基准)8m", "32M(充分基准)32m"}},
    {"RANDOM_ACCESS", "QCheckBox", {477, 75, 209, 17}, "随机读取", {}},
    {"WRITE_THROUGH", "QCheckBox", {477, 96, 217, 17}, "写不使用cache", {}},
    {"NO_BUFFERING", "QCheckBox", {477, 119, 217, 17}, "读写都不使用系统Cache", {}},
    {"Seq_Write", "QPushButton", {476, 146, 105, 25}, "写文件", {}},
    {"Seq_Read", "QPushButton", {593, 146, 105, 25}, "校验写的文件", {}},
    {"Rand_Read", "QPushButton", {477, 192, 105, 25}, "随机读测试", {}},
    {"Direct_Stream", "QPushButton", {593, 192, 105, 25}, "Direct_Stream", {}},
    {"Stop", "QPushButton", {540, 232, 105, 25}, "停止", {}},
    {"Speed", "QLineEdit", {66, 217, 166, 20}, "", {}},
    {"Speed.EditLabel", "QLabel", {1, 221, 60, 12}, "总平均速度", {}},
    {"Total_Bytes", "QLineEdit", {298, 217, 169, 20}, "", {}},
    {"Total_Bytes.EditLabel", "QLabel", {245, 221, 48, 12}, "读写字节", {}},
    {"Total_Size", "QLineEdit", {298, 241, 169, 20}, "", {}},
    {"Total_Size.EditLabel", "QLabel", {245, 245, 48, 12}, "文件大小", {}},
    {"File_cbox", "QComboBox", {10, 241, 223, 20}, R"(\\.\PHYSICALDRIVE2)",
     {R"(\\.\PHYSICALDRIVE2)", R"(\\.\P:)", R"(P:\KUBTEST.IMG)", R"(D:\TIRAS.IMG)"}},
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString ShownText(QWidget& widget) {
  // QAbstractButton covers push buttons and check boxes alike. A list widget matches no branch and
  // gives an empty string, which is what the ListBox1 row expects.
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) return combo->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
  return {};
}

class ControlLayoutTest : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlLayoutTest, StandsWhereTheLayoutPutsItWithItsText) {
  const ControlCase& expected = GetParam();
  TFm_DT& window = CreateWindow();
  auto* widget = window.findChild<QWidget*>(expected.name);
  ASSERT_NE(widget, nullptr);
  // findChild() searches the whole tree, so the direct parent is checked separately; the geometry
  // is only comparable when the window itself is the parent.
  EXPECT_EQ(widget->parentWidget(), &window);
  // inherits() also accepts a subclass, so a control may be a specialised version of the named Qt
  // class.
  EXPECT_TRUE(widget->inherits(expected.kind)) << widget->metaObject()->className();
  EXPECT_EQ(widget->geometry(), expected.geometry);
  EXPECT_EQ(ShownText(*widget), Text(expected.text));
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    EXPECT_TRUE(combo->isEditable());
    QStringList items;
    for (const char* item : expected.items) items << Text(item);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    EXPECT_EQ(shown, items);
    // Only the target starts with an item selected.
    EXPECT_EQ(combo->currentIndex(), expected.name == std::string("File_cbox") ? 0 : -1);
  }
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    EXPECT_FALSE(box->isChecked());
  }
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    EXPECT_EQ(list->count(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryControl, ControlLayoutTest, ::testing::ValuesIn(controls),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in a parameter
                           // name, so "Speed.EditLabel" becomes "Speed_EditLabel". The names must
                           // stay distinct after the replacement.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

class WindowLayoutTest : public WindowTest {};

TEST_F(WindowLayoutTest, HasItsNamePlaceFixedSizeFaceColourAndCaption) {
  TFm_DT& window = CreateWindow();
  EXPECT_EQ(window.objectName(), "Fm_DT");
  EXPECT_STREQ(window.metaObject()->className(), "TFm_DT");
  EXPECT_EQ(window.pos(), QPoint(227, 224));
  EXPECT_EQ(window.size(), QSize(698, 261));
  EXPECT_EQ(window.windowTitle().toStdString(), dir_.Path().string());
  EXPECT_EQ(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
  EXPECT_TRUE(window.autoFillBackground());
  // Every control lies inside the client area, which its controls fill to the right and bottom.
  QRect extent;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(window.rect().contains(child->geometry())) << child->objectName().toStdString();
    // Starting from a null rectangle, the union grows to the smallest rectangle that holds the
    // controls visited.
    extent |= child->geometry();
  }
  // QRect::right() is left + width - 1, hence the + 1: Seq_Read starts at 593 and is 105 wide, so
  // right() is 697 and the edge 698. In the same way File_cbox ends at 241 + 20 = 261.
  EXPECT_EQ(extent.right() + 1, 698);
  EXPECT_EQ(extent.bottom() + 1, 261);
}

TEST_F(WindowLayoutTest, CannotBeResized) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  EXPECT_EQ(window.minimumSize(), QSize(698, 261));
  EXPECT_EQ(window.maximumSize(), QSize(698, 261));
  // One attempt is larger than the fixed size and the next smaller, so both the maximum and the
  // minimum have to hold.
  window.resize(800, 400);
  window.setGeometry(227, 224, 10, 10);
  // Delivers any resize or layout work still queued, so that the checks below see the final state.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.size(), QSize(698, 261));
  EXPECT_EQ(window.findChild<QWidget*>("Stop")->geometry(), QRect(540, 232, 105, 25));
}

TEST_F(WindowLayoutTest, EveryCaptionIsDrawnWithGlyphsOfTheFontThatDrawsIt) {
  TFm_DT& window = CreateWindow();
  // QFontInfo describes the font actually matched, where QFont would only repeat the size that was
  // asked for.
  EXPECT_EQ(QFontInfo(window.font()).pixelSize(), 12);
  for (const ControlCase& control : controls) {
    auto* widget = window.findChild<QWidget*>(control.name);
    ASSERT_NE(widget, nullptr);
    // The list items are added to the shown text, so entries visible only in an opened list are
    // checked too.
    QStringList texts{Text(control.text)};
    for (const char* item : control.items) texts << Text(item);
    for (const QString& text : texts) {
      if (text.isEmpty()) continue;
      QTextLayout layout(text, widget->font());
      layout.beginLayout();
      // glyphRuns() is empty until a line has been laid out; without this line the loop below
      // would check nothing and still pass.
      layout.createLine();
      layout.endLayout();
      // A run has a single font, so a mixed text such as "8M(快速基准)8m" can come back as several
      // runs, each checked for its own family.
      for (const QGlyphRun& run : layout.glyphRuns()) {
        // Only the window's two families draw, never a font the system picks as a stand-in.
        const QString family = run.rawFont().familyName();
        EXPECT_TRUE(family == shell::WindowFontFamily || family == shell::ChineseFontFamily)
            << family.toStdString() << " draws " << text.toStdString();
        for (quint32 glyph : run.glyphIndexes()) {
          // Glyph 0 is the font's box for a missing character.
          EXPECT_NE(glyph, 0u) << text.toStdString() << " in " << family.toStdString();
        }
      }
      const QRawFont chinese = QRawFont::fromFont(widget->font(), QFontDatabase::SimplifiedChinese);
      // This walks UTF-16 units, which is enough while every character in the table fits in one
      // unit; a surrogate half could not be looked up alone.
      for (const QChar c : text) {
        EXPECT_TRUE(chinese.supportsCharacter(c)) << text.toStdString();
      }
    }
  }
}

TEST_F(WindowLayoutTest, TabMovesTheFocusThroughTheControlsInTheirOrderFromSeqWrite) {
  TFm_DT& window = CreateWindow();
  // Without an active window no widget has the focus, and the first keyClick() would have no
  // target.
  ShowActive();
  // The 16 controls of the table that are not labels, with Seq_Write again at the end: 16 presses
  // of Tab must lead back to the start.
  const std::vector<std::string> order = {
      "Seq_Write",     "Seq_Read",     "Rand_Read",    "Stop",          "ListBox1",
      "Total_Size",    "File_cbox",    "Speed",        "Total_Bytes",   "NO_BUFFERING",
      "RANDOM_ACCESS", "WRITE_THROUGH", "Direct_Stream", "KUB_BuffSize", "Rand_ReqSize",
      "RW_Value_Add",  "Seq_Write"};
  const auto focused = [&window] {
    // An editable combo box's own edit takes its focus: name the control it belongs to.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (w->parentWidget() == &window) return w->objectName().toStdString();
    }
    return std::string("(none)");
  };
  // The initial focus is recorded before any key is sent, so the loop starts at 1 and sends one
  // key fewer than the list has entries.
  std::vector<std::string> seen{focused()};
  for (std::size_t i = 1; i < order.size(); ++i) {
    // The target is looked up anew for each key, since the previous Tab moved the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(focused());
  }
  EXPECT_EQ(seen, order);
}

TEST(ApplicationIdentity, IconIsA32By32PictureInTheSixteenClassicColours) {
  const QImage icon(disktest::shell::MainIconResource);
  // Stops here if the resource did not load, since reading pixels needs a valid image.
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  const std::set<QRgb> palette = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = icon.pixel(x, y);
      // A fully transparent pixel shows no colour, so whatever value it stores is not held against
      // the palette.
      if (qAlpha(pixel) == 0) continue;
      // The mask drops the alpha byte, because the palette is written without one: opaque red
      // 0xFFFF0000 is looked up as 0xFF0000.
      EXPECT_TRUE(palette.contains(pixel & 0xFFFFFF)) << x << "," << y;
    }
  }
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_EQ(QApplication::applicationVersion(), "1.5.0.0");
}

}  // namespace
}  // namespace disktest
