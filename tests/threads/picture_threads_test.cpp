// Pictures drawn by runs side by side, each on its own thread, as several targets end at once.
#include <gtest/gtest.h>

#include <QPainter>
#include <string>
#include <thread>
#include <vector>

#include "report/report_file.h"

namespace disktest::report {
namespace {

TEST(PictureThreads, PicturesDrawnAtOnceAreAllDrawn) {
  constexpr int threads = 8;
  std::vector<DrawnPicture> pictures(threads);
  {
    std::vector<std::jthread> drawing;
    for (int i = 0; i < threads; ++i) {
      drawing.emplace_back([&pictures, i] {
        pictures[i] = DrawPicture(i % 2 == 0 ? "run.svg" : "run.png", QSize(200, 100),
                                  {"run", "a run"}, [](QPainter& painter, QSizeF area) {
                                    painter.drawText(QRectF(QPointF(0, 0), area), "run");
                                  });
      });
    }
  }
  for (const DrawnPicture& picture : pictures) {
    EXPECT_FALSE(picture.bytes.isEmpty()) << picture.problem;
  }
}

}  // namespace
}  // namespace disktest::report
