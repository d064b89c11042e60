#pragma once

#include "desktopwallpaper.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// The font dialog's choice: the dialog carries a text colour beside the font.
struct TFontChoice {
    QFont font;
    QColor color;
};

// What the platform does for the windows: message boxes, modal runs, the common dialogs, the
// clock, the screens, the desktop wallpaper and the end of the program. The application object
// owns the real one and hands it to each window it creates; tests hand a recording fake, so no
// window depends on state set from elsewhere.
class Services
{
public:
    virtual ~Services() = default;

    // Caption of every message box that names no caption of its own.
    static QString appTitle();

    // The plain message box: text and an OK button, no icon, owned by parent.
    void message(QWidget *parent, const QString &text, const QString &caption = appTitle())
    {
        showMessage(parent, text, caption);
    }

    // A question in the plain message box's look, run through runModal (so a test answers it like
    // any dialog). answers: button texts with their roles; returns the index of the one chosen,
    // or escapeIndex for Escape and a close by the window system.
    struct Answer {
        QString text;
        QMessageBox::ButtonRole role;
    };
    int ask(QWidget *parent, const QString &objectName, const QString &text,
            const QList<Answer> &answers, int defaultIndex, int escapeIndex);

    // Runs a dialog modally and returns its result code.
    virtual int runModal(QDialog &dialog) = 0;
    // The save dialog: the chosen name, or nullopt when the user cancelled.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &presetName,
                                                const QString &filter) = 0;
    // Picture files to add, chosen in the open dialog with preview; empty when cancelled.
    virtual QStringList choosePictures(QWidget *parent) = 0;
    // nullopt: the user cancelled.
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;
    virtual std::optional<TFontChoice> chooseFont(QWidget *parent, const TFontChoice &initial) = 0;

    // Local date and time.
    virtual QDateTime now() const = 0;

    // The primary screen, whole and without the desktop's panels; every screen, likewise.
    virtual QRect screenGeometry() const = 0;
    virtual QRect availableGeometry() const = 0;
    virtual QList<QRect> screenGeometries() const = 0;
    virtual QList<QRect> availableGeometries() const = 0;

    // Installs a BMP file as the wallpaper and waits for the desktop's answer. Runs on a worker
    // thread: it touches no widget and no state of the windows.
    virtual DesktopWallpaper::Result installWallpaper(const QString &path) = 0;

    // Ends the program: the event loop returns.
    virtual void quit() = 0;

protected:
    virtual void showMessage(QWidget *parent, const QString &text, const QString &caption) = 0;
};
