// The window's layout: where it stands, its size, its font and colours.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>

namespace disktest::shell {

inline constexpr QPoint WindowPosition{227, 224};
// The client area holds its controls exactly and never changes size.
inline constexpr QSize ClientSize{698, 261};
// "MS Sans Serif" has no Chinese characters; the next family draws them (and, where the first
// is missing, everything).
inline constexpr const char* WindowFontFamily = "MS Sans Serif";
inline constexpr const char* ChineseFontFamily = "WenQuanYi Micro Hei";
inline constexpr int FontPixelSize = 12;
// Labels, list rows and the layout's text lines are this high.
inline constexpr int LineHeight = 12;

// The window's font: WindowFontFamily falling back to ChineseFontFamily, FontPixelSize high.
QFont WindowFont();

}  // namespace disktest::shell
