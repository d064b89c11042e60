#include "systemservices.h"

#include "pictureopendialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace
{

// The sixteen colours a font dialog offers, with their usual names.
struct NamedColor {
    const char16_t *name;
    QRgb rgb;
};
constexpr NamedColor kFontColors[] = {
    {u"黑色", 0x000000},   {u"褐红色", 0x800000}, {u"绿色", 0x008000},   {u"橄榄色", 0x808000},
    {u"海军蓝", 0x000080}, {u"紫色", 0x800080},   {u"水鸭色", 0x008080}, {u"灰色", 0x808080},
    {u"银色", 0xC0C0C0},   {u"红色", 0xFF0000},   {u"酸橙色", 0x00FF00}, {u"黄色", 0xFFFF00},
    {u"蓝色", 0x0000FF},   {u"紫红色", 0xFF00FF}, {u"水绿色", 0x00FFFF}, {u"白色", 0xFFFFFF},
};

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

bool isPathLine(const QString &line)
{
    return line.startsWith(QLatin1Char('/')) && !line.contains(QLatin1Char('\n'));
}

} // namespace

void SystemServices::showMessage(QWidget *parent, const QString &text, const QString &caption)
{
    // A line that is a whole absolute path is kept in one piece: a path broken by the wrap could
    // not be read back or copied.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool anyPath = std::any_of(lines.begin(), lines.end(), isPathLine);
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    if (anyPath) {
        QStringList html;
        for (const QString &line : lines)
            html << (isPathLine(line) ? QStringLiteral("<span style=\"white-space:pre\">%1</span>")
                                            .arg(line.toHtmlEscaped())
                                      : line.toHtmlEscaped());
        box.setTextFormat(Qt::RichText);
        box.setText(html.join(QStringLiteral("<br>")));
    } else {
        box.setTextFormat(Qt::PlainText);
    }
    box.exec();
}

int SystemServices::runModal(QDialog &dialog)
{
    return dialog.exec();
}

std::optional<QString> SystemServices::saveFileName(QWidget *parent, const QString &presetName,
                                                    const QString &filter)
{
    // The exported name always gains ".txt" afterwards, so the dialog's question about an
    // existing file would be about another file.
    QFileDialog dialog(parent, QStringLiteral("另存为"), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    PictureOpenDialog::prepare(dialog, QStandardPaths::DocumentsLocation);
    dialog.selectFile(presetName);
    const QString name =
        dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    // The system's dialog gives no name only when the user cancels.
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QStringList SystemServices::choosePictures(QWidget *parent)
{
    PictureOpenDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QColor> SystemServices::chooseColor(QWidget *parent, const QColor &initial)
{
    QColorDialog dialog(initial, parent);
    dialog.setWindowTitle(QStringLiteral("颜色"));
    // Qt's own dialog always shows its custom colours; a desktop's dialog may fold them away.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor();
}

// The font dialog has no colour of its own; a colour list joins its effects, where users of
// such dialogs look for it.
std::optional<TFontChoice> SystemServices::chooseFont(QWidget *parent, const TFontChoice &initial)
{
    // The dialog lists installed families only: a name of the substitution table opens on the
    // face it stands for, and comes back under its own name while the user keeps that face.
    QFont shown = initial.font;
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(shown.family())) {
        // The table keeps its names in lower case.
        for (const QString &face : QFont::substitutes(shown.family())) {
            const auto found =
                std::find_if(installed.begin(), installed.end(), [&](const QString &name) {
                    return name.compare(face, Qt::CaseInsensitive) == 0;
                });
            if (found != installed.end()) {
                shown.setFamily(*found);
                break;
            }
        }
    }
    QFontDialog dialog(shown, parent);
    dialog.setWindowTitle(QStringLiteral("字体"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    QComboBox *colors = nullptr;
    for (QGroupBox *group : dialog.findChildren<QGroupBox *>()) {
        auto *layout = qobject_cast<QBoxLayout *>(group->layout());
        if (!layout || !group->findChild<QCheckBox *>()) continue;
        auto *label = new QLabel(QStringLiteral("颜色(&C):"), group);
        colors = new QComboBox(group);
        colors->setObjectName(QStringLiteral("fontColor"));
        label->setBuddy(colors);
        for (const NamedColor &c : kFontColors)
            colors->addItem(swatch(QColor(c.rgb)), QString::fromUtf16(c.name), QColor(c.rgb));
        int index = colors->findData(initial.color);
        if (index < 0) {
            colors->addItem(swatch(initial.color), QStringLiteral("自定义"), initial.color);
            index = colors->count() - 1;
        }
        colors->setCurrentIndex(index);
        layout->addWidget(label);
        layout->addWidget(colors);
        break;
    }
    // The sample shows how the face writes what the notes are written in.
    if (auto *sample = dialog.findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit")))
        sample->setText(QStringLiteral("周记事本 农历 AaBb 123"));
    // Room for more than four families at a time.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(600, 480)));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    TFontChoice choice{dialog.selectedFont(), initial.color};
    if (choice.font.family() == shown.family()) choice.font.setFamily(initial.font.family());
    if (colors) choice.color = colors->currentData().value<QColor>();
    return choice;
}

QDateTime SystemServices::now() const
{
    return QDateTime::currentDateTime();
}

QRect SystemServices::screenGeometry() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect SystemServices::availableGeometry() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> SystemServices::screenGeometries() const
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->geometry();
    return screens;
}

QList<QRect> SystemServices::availableGeometries() const
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

DesktopWallpaper::Result SystemServices::installWallpaper(const QString &path)
{
    return DesktopWallpaper::install(path);
}

void SystemServices::quit()
{
    QCoreApplication::exit(0);
}
