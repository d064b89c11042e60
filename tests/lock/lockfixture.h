#pragma once

#include "fakeservices.h"
#include "loginfile.h"
#include "modules.h"
#include "programfolder.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// A program folder of its own with an empty Data folder, the modules as built, and services that
// record the message boxes and run the windows' own modal loops, which the tests drive.
struct LockFixture {
    QTemporaryDir dir;
    FakeServices services;
    QList<FakeServices::Message> &messages = services.messages;

    LockFixture()
    {
        QDir(dir.path()).mkdir(QStringLiteral("Data"));
        ProgramFolder::setRoot(dir.path());
        Modules::setFolder(QStringLiteral(KQ_MODULE_DIR));
        services.modalRunner = [](QDialog &dialog) { return dialog.exec(); };
    }
    ~LockFixture()
    {
        ProgramFolder::setRoot(QString());
        Modules::setFolder(QString());
    }
    LockFixture(const LockFixture &) = delete;
    LockFixture &operator=(const LockFixture &) = delete;

    static void writeRaw(const QByteArray &bytes)
    {
        QFile f(LoginFile::path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    static QByteArray readRaw()
    {
        QFile f(LoginFile::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

inline const QByteArray MarkerFile = "QZLMK7340216\r\nQZLMK7340216\r\n0\r\n";
