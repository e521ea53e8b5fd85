#include "report/report_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

#include "report/report_picture.h"

namespace disktest::report {
namespace {

// Fonts need a Qt application; Qt's offscreen platform plugin gives one without a display,
// whatever DISPLAY and QT_QPA_PLATFORM say.
class OffscreenApplication {
 public:
  // The handler is installed before the application is built, so messages from Qt's start pass
  // through it too. An application that already runs is used as it is.
  OffscreenApplication() : previousHandler_(qInstallMessageHandler(QuietHandler)) {
    if (QGuiApplication::instance() == nullptr) {
      application_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
    }
  }
  ~OffscreenApplication() {
    // The application goes first, while the quiet handler still filters what its shutdown says;
    // then the earlier handler returns.
    application_.reset();
    qInstallMessageHandler(previousHandler_);
  }
  // A copy's argv_ would point into the other object's arrays.
  OffscreenApplication(const OffscreenApplication&) = delete;
  OffscreenApplication& operator=(const OffscreenApplication&) = delete;

 private:
  // Qt's notes about the machine (no XDG_RUNTIME_DIR, say) are not the tool's to show; its
  // critical and fatal messages still are.
  static void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
      std::fprintf(stderr, "disktest-cli: %s\n", qPrintable(text));
    }
    static_cast<void>(context);
  }

  QtMessageHandler previousHandler_;
  // The application keeps argc and argv for its lifetime.
  std::array<char, 16> name_ = {"disktest-cli"};
  std::array<char, 16> platformOption_ = {"-platform"};
  std::array<char, 16> platform_ = {"offscreen"};
  // Counts the three strings and not the closing null of argv_. These members stand before
  // application_, so they are built before it and destroyed after it.
  int argc_ = 3;
  std::array<char*, 4> argv_ = {name_.data(), platformOption_.data(), platform_.data(), nullptr};
  std::unique_ptr<QGuiApplication> application_;
};

QByteArray SvgBytes(const PictureText& text, QSize size, const Painting& paint) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setResolution(96);
  generator.setTitle(QString::fromStdString(text.title));
  generator.setDescription(QString::fromStdString(text.description));
  {
    // The painter's end completes the SVG, so it must be destroyed before the buffer is read.
    QPainter painter(&generator);
    paint(painter, QSizeF(size));
  }
  return buffer.data();
}

QByteArray PngBytes(QSize size, const Painting& paint) {
  // The pixels start undefined; the paint function has to fill the whole area.
  QImage image(size, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QSizeF(size));
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

}  // namespace

DrawnPicture DrawPicture(const std::filesystem::path& name, QSize size, const PictureText& text,
                         const Painting& paint) {
  const std::optional<PictureKind> kind = PictureKindOf(name);
  if (!kind) return {{}, *PictureNameProblem(name)};
  if (size.width() < 1 || size.height() < 1) return {{}, "the picture's size is empty"};
  // Runs side by side draw in turn, under one Qt application for the process, made by the first
  // picture and never ended: one made and ended for each picture, in whichever run's thread drew
  // it, left Qt's clean-up at exit freeing a string twice (the station crashed as it ended), and
  // one ended by the exit's own clean-up crashed it too.
  static std::mutex drawing;
  const std::lock_guard lock(drawing);
  static const OffscreenApplication* const application =
      std::make_unique<OffscreenApplication>().release();
  static_cast<void>(application);
  QByteArray bytes =
      *kind == PictureKind::Svg ? SvgBytes(text, size, paint) : PngBytes(size, paint);
  if (bytes.isEmpty()) return {{}, "the picture could not be drawn"};
  return {std::move(bytes), {}};
}

DrawnPicture DrawReport(const std::vector<RunSummary>& runs, const std::filesystem::path& name,
                        QSize size) {
  return DrawPicture(name, size,
                     {"disktest-cli report", "The speed along the medium of a disktest run"},
                     [&runs](QPainter& painter, QSizeF area) { PaintReport(painter, area, runs); });
}

}  // namespace disktest::report
