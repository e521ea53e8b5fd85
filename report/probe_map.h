// The probe's map: every place the probe tested, laid over the device and in a grid in the
// order of their offsets, each coloured by what it found and labelled with the read and write
// speed there, under the verdict line.
#pragma once

#include <QPainter>
#include <QSizeF>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "report/picture_module.h"
#include "report/report_file.h"
#include "workers/probe.h"

namespace disktest::report {

// What a place shows on the map.
enum class ProbeMapKind { Good, Wrong, Unreadable, Beyond };
inline constexpr std::array<ProbeMapKind, 4> ProbeMapKinds = {
    ProbeMapKind::Good, ProbeMapKind::Wrong, ProbeMapKind::Unreadable, ProbeMapKind::Beyond};

// How place of report is drawn: at or beyond the usable size of a fake that wraps or drops,
// Beyond, whatever it read; else Good, Unreadable (its read or its write failed) or Wrong.
ProbeMapKind ProbeMapKindOf(const ProbeReport& report, const ProbePlace& place);

// The legend's words: "good", "wrong data", "unreadable", "beyond the real size".
std::string_view ProbeMapKindName(ProbeMapKind kind);

// The fill of a place of the kind (distinct for the common colour-vision deficiencies).
QColor ProbeMapColour(ProbeMapKind kind);

// Paints the map onto painter, whose device is size pixels large.
void PaintProbeMap(QPainter& painter, QSizeF size, const ProbeReport& report,
                   const ProbeMapText& text);

// The map as the picture name asks for (.svg or .png), size pixels large.
DrawnPicture DrawProbeMap(const ProbeReport& report, const ProbeMapText& text,
                          const std::filesystem::path& name, QSize size = DefaultPictureSize);

}  // namespace disktest::report
