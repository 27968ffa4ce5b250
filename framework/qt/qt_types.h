// The framework's types as the toolkit's: text, colours, fonts and icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <string_view>

#include "framework/graphics.h"
#include "framework/layout.h"

namespace framework::platform {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The Windows faces a layout names are not on Linux: stand in the desktop's
// sans face for "MS Sans Serif" and a fixed-pitch face for "Terminal".
QFont ToQFont(const TFont& font);

// Every image file of the program's resources under /icons/NAME.
QIcon LoadIcon(std::string_view name);

}  // namespace framework::platform
