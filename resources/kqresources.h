#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The pictures of the windows live in the resource file kqnotebook.qrc under :/images/ and
// :/icons/ (resources/README.md lists them). Those under :/images/ are compiled in decoded as
// well, for the windows: reading a PNG loads every image format plugin on first use.
namespace KqResources
{

// A window picture by its file's base name ("btn_close_normal" for
// :/images/btn_close_normal.png), in a pixmap's format; null for a name that is not there.
QImage picture(QStringView name);
QPixmap pixmap(QStringView name);

// Registers the pictures; a static library's resources are not registered by themselves.
// Call once in main() (and in tests) before the first picture is loaded; repeated calls are
// harmless.
void init();

// The application icon at every drawn size, for QApplication::setWindowIcon.
QIcon appIcon();

} // namespace KqResources
