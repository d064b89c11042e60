#pragma once

#include "services.h"

// The services of the running desktop: Qt's message box and dialogs, the system clock and
// screens, the desktop's own wallpaper setting, and the application's event loop.
class SystemServices : public Services
{
public:
    int runModal(QDialog &dialog) override;
    std::optional<QString> saveFileName(QWidget *parent, const QString &presetName,
                                        const QString &filter) override;
    QStringList choosePictures(QWidget *parent) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;
    std::optional<TFontChoice> chooseFont(QWidget *parent, const TFontChoice &initial) override;
    QDateTime now() const override;
    QRect screenGeometry() const override;
    QRect availableGeometry() const override;
    QList<QRect> screenGeometries() const override;
    QList<QRect> availableGeometries() const override;
    DesktopWallpaper::Result installWallpaper(const QString &path) override;
    void quit() override;

protected:
    void showMessage(QWidget *parent, const QString &text, const QString &caption) override;
};
