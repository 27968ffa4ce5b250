#include "framework/qt/qt_types.h"

#include <QDir>
#include <QFontDatabase>

namespace framework::platform {

QFont ToQFont(const TFont& font) {
  QFont qfont;
  if (font.Name == "Terminal") {
    qfont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else if (font.Name == "MS Sans Serif") {
    qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  } else {
    qfont = QFont(ToQString(font.Name));
  }
  qfont.setPixelSize(font.PixelHeight());
  // Text is drawn at the window's own pixel size and scaled with the picture;
  // hinted glyphs keep it as sharp on a scaled screen as on a plain one.
  qfont.setHintingPreference(QFont::PreferFullHinting);
  return qfont;
}

QIcon LoadIcon(std::string_view name) {
  QIcon icon;
  if (name.empty()) return icon;
  const QDir folder(":/icons/" + ToQString(name));
  for (const QString& file : folder.entryList(QDir::Files)) icon.addFile(folder.filePath(file));
  return icon;
}

}  // namespace framework::platform
