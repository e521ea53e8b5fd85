#include "report/report_palette.h"

#include <array>

namespace disktest::report {
namespace {

// Colours that stay apart for people with the common colour-vision deficiencies.
constexpr std::array<QRgb, 8> runColours = {0x0072b2, 0xd55e00, 0x009e73, 0xcc79a7,
                                            0x56b4e9, 0xe69f00, 0x6a3d9a, 0x8c6d31};

// In the order of DamageClass: zeroed, erased, overwritten, changed, corrupted, unreadable,
// missing.
constexpr std::array<QRgb, DamageClassCount> classColours = {
    0x5a5a5a, 0x9ab0cc, 0x8e44ad, 0xf0c000, 0xc0392b, 0x111111, 0xa0522d,
};

}  // namespace

QColor RunColour(std::size_t index) { return QColor(runColours[index % runColours.size()]); }

QColor AverageColour(std::size_t index) { return RunColour(index).darker(150); }

QColor DamageClassColour(DamageClass kind) {
  return QColor(classColours[static_cast<std::size_t>(kind)]);
}

QColor SoundColour() { return QColor(0xc8e6c0); }

QColor UncheckedColour() { return QColor(0xe6e6e6); }

}  // namespace disktest::report
