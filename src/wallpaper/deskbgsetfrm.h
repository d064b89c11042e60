#pragma once

#include "desktopwallpaper.h"

#include <QString>

class Services;

// State of the wallpaper installation: the pictures folder and the files of the current apply.
class TDeskBGSetFrm
{
public:
    explicit TDeskBGSetFrm(Services &services);

    QString PicFolder;   // program folder + "source/DeskTopBG/", with the trailing separator
    QString BGFile;      // background chosen by the current apply
    QString ContentFile; // the week panel's copy

    // Installs a BMP file as the desktop wallpaper through the running desktop's settings and
    // waits for the answer; safe to call off the UI thread.
    DesktopWallpaper::Result SetDeskWallpaper(const QString &path);

private:
    Services &m_services;
};
