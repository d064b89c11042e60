#pragma once

// A temporary program folder with its Data folder: the program's folder while it lives.

#include "programfolder.h"

#include <QDir>
#include <QTemporaryDir>

class TempProgramFolder
{
public:
    TempProgramFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        ProgramFolder::setRoot(dir.path());
    }
    ~TempProgramFolder() { ProgramFolder::setRoot({}); }
    TempProgramFolder(const TempProgramFolder &) = delete;
    TempProgramFolder &operator=(const TempProgramFolder &) = delete;

    QString filePath(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};
