#pragma once

#include "deskbgsetfrm.h"
#include "mixpicfrm.h"
#include "picbglist.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;
class QWidget;
class Services;
class TInforFrm;
class TPicSelFrm;
class TSetTransFrm;

// The desktop wallpaper of the notebook: the background picture list and its rotation, the
// confirmation before a change, the apply that turns the week panel into the wallpaper, and
// the transparency of the note boxes. The main window owns one and calls it; nothing here
// knows the main window: it passes the widgets the flow needs.
class TWallpaperFlow : public QObject
{
    Q_OBJECT
public:
    explicit TWallpaperFlow(Services &services);
    ~TWallpaperFlow() override;
    TWallpaperFlow(const TWallpaperFlow &) = delete;
    TWallpaperFlow &operator=(const TWallpaperFlow &) = delete;

    // The rotating list as last loaded from "Data\BGPicList.ini".
    QList<TPicBGList> PicBGList;
    QString FBgPicName;  // selected picture, line 0 of the list file
    qint32 FBgIndex = 0; // entry of PicBGList that the next apply uses

    bool ShowSetBgInfo = true;   // ask before each apply
    bool SetBgConfirmed = false; // answer of the last confirmation
    QString ConfigSetBgFile;     // "data\configSetBg.ini" under the program folder

    TDeskBGSetFrm DeskBGSetFrm;
    TMixPicFrm MixPicFrm;

    // Reads "data\configSetBg.ini" (created with "1" when missing). False with the error text
    // when its first line is missing or not an integer; ShowSetBgInfo then stays true.
    bool LoadConfigSetBg(QString *error = nullptr);

    // Reads "Data\BGPicList.ini" into FBgPicName, PicBGList and FBgIndex, creating it when
    // missing. bySelection: point FBgIndex at the selected picture's last entry; otherwise at
    // the last entry. An empty file keeps the previous state. False with the error text when
    // the file exists but cannot be read, or cannot be created.
    bool LoadPicBGList(bool bySelection, QString *error = nullptr);

    // The picture choice button: shows the selection window, then reloads the list.
    void imgAddToDeskClick(QWidget *parent);

    // The apply button: confirmation when configured, then the apply. The files are written
    // at once; the desktop's part runs on a worker thread, between applyStarted and
    // applyFinished, so the window goes on answering. A failure after the confirmation is told
    // in one message box; files already written stay. A click while an apply runs does nothing.
    void imgAppToDeskClick(QWidget *pnlRight, QWidget *parent);
    bool applying() const { return m_worker != nullptr; }

    struct ApplyResult {
        bool ok = false;
        QString message; // for the user, when !ok
    };
    // The apply without confirmation or message, waiting for the desktop: capture, background
    // choice, blend, Mix.bmp, Mix.Jpg, the final Mix.bmp, install, rotation.
    ApplyResult applyToDesktop(QWidget *pnlRight);

    // The week panel into PicFolder + "Content.bmp".
    bool SaveContentPicture(QWidget *pnlRight, QString *error = nullptr);

    // Reads "Data\SetTrans.ini" (created with "1" when missing) and returns TransMode.
    qint32 LoadTransMode();
    qint32 TransMode();
    // Background colour of the six note boxes for the current TransMode.
    QColor BoxColor();
    // The options entry: shows the transparency window and returns the boxes' colour, to be
    // applied whether the user confirmed or cancelled.
    QColor N_BgTransparentClick(QWidget *parent);

    // The secondary windows, created on first use and kept, so they keep their state between
    // openings. A non-null parent becomes their owner window.
    TPicSelFrm &PicSelFrm(QWidget *parent = nullptr);
    TInforFrm &InforFrm(QWidget *parent = nullptr);
    TSetTransFrm &SetTransFrm(QWidget *parent = nullptr);

signals:
    void applyStarted();
    void applyFinished(bool ok);

private:
    // Everything the apply writes, up to the final Mix.bmp; *picture is the file to install.
    ApplyResult prepareApply(QWidget *pnlRight, QString *picture);
    // After the desktop's answer: the rotation, unless the list was loaded again meanwhile
    // (a picture chosen during the apply is the next background).
    ApplyResult finishApply(const DesktopWallpaper::Result &installed, const QString &picture,
                            quint64 listLoadsBefore);

    Services &m_services;
    std::unique_ptr<QThread> m_worker;
    quint64 m_listLoads = 0;
    QPointer<TPicSelFrm> m_picSelFrm;
    QPointer<TInforFrm> m_inforFrm;
    QPointer<TSetTransFrm> m_setTransFrm;
    // The mode while its window has not been made: the first show reads it without the window.
    qint32 m_transMode = 1;
};
