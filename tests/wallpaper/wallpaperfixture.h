/*
 * Builds a throwaway program folder for the wallpaper tests and routes the fake services back into
 * the test. The constructor registers the codec module, points ProgramFolder at the temporary
 * directory and creates Data and source/DeskTopBG inside it. The destructor clears that root
 * again. Each modal dialog is shown and handed to answer, then rejected if answer left it open,
 * and every message text is appended to messages. The static helpers read and write raw bytes so a
 * test can compare files exactly.
 */
#pragma once

#include "bmpfile.h"
#include "codecsmodule.h"
#include "fakeservices.h"
#include "modules.h"
#include "programfolder.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

// A temporary program folder with the data and pictures folders, and services answered by the
// test: `answer` runs on each modal window while it is shown, and messages are kept.
struct WallpaperFixture {
    QTemporaryDir dir;
    FakeServices services;
    std::function<void(QDialog &)> answer;
    QStringList messages;
    int modalRuns = 0;

    // dir is declared before the other members, so its path already exists when this body uses it.
    WallpaperFixture()
    {
        Modules::provide("kqcodecs", kq_codecs_module());
        ProgramFolder::setRoot(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QDir(dir.path()).mkpath(QStringLiteral("source/DeskTopBG"));
        // Every modal run is counted. setResult(0) first keeps a dialog reused from an earlier run
        // from reporting its old result, and a dialog that answer leaves open is rejected, so no
        // dialog stays showing after the runner returns.
        services.modalRunner = [this](QDialog &dialog) {
            ++modalRuns;
            dialog.setResult(0);
            dialog.show();
            if (answer) answer(dialog);
            if (dialog.isVisible()) dialog.reject();
            return dialog.result();
        };
        services.onMessage = [this](const FakeServices::Message &m) { messages << m.text; };
    }
    // This body runs before the member dir is destroyed, so the root is cleared while the folder
    // still exists.
    ~WallpaperFixture() { ProgramFolder::setRoot({}); }

    QString pictures() const { return dir.path() + QStringLiteral("/source/DeskTopBG/"); }
    QString data(const QString &name) const { return dir.path() + QStringLiteral("/Data/") + name; }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened and an empty file both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool put(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        // True only when the file opened and every byte of content was written.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // Lines joined by CR LF, as the program writes them.
    static QByteArray crlf(const QStringList &lines)
    {
        // Every line ends in CR LF, the last one included; an empty list gives an empty array.
        QByteArray out;
        for (const QString &line : lines)
            out += line.toUtf8() + "\r\n";
        return out;
    }
    // Writes a solid-colour picture of the given size into the pictures folder as a 24-bit BMP and
    // returns BmpFile::write's result.
    bool background(const QString &name, QSize size, QRgb colour) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return BmpFile::write(image, pictures() + name, 24);
    }
};
