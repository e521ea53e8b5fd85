// The fonts of the pictures, sized to the picture's scale.
#pragma once

#include <QFont>

namespace disktest::report {

enum class TextRole { Title, Normal, Small };

QFont ReportFont(TextRole role, double scale);

}  // namespace disktest::report
