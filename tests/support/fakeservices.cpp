#include "fakeservices.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

QStringList FakeServices::texts() const
{
    QStringList list;
    for (const Message &m : messages)
        list << m.text;
    return list;
}

void FakeServices::showMessage(QWidget *parent, const QString &text, const QString &caption)
{
    messages.append({parent, text, caption});
    if (onMessage) onMessage(messages.last());
}

int FakeServices::runModal(QDialog &dialog)
{
    ++modalRuns;
    return modalRunner ? modalRunner(dialog) : dialog.exec();
}

std::optional<QString> FakeServices::saveFileName(QWidget *parent, const QString &presetName,
                                                  const QString &filter)
{
    return saveAnswer ? saveAnswer(parent, presetName, filter) : std::nullopt;
}

QStringList FakeServices::choosePictures(QWidget *parent)
{
    return picturesAnswer ? picturesAnswer(parent) : QStringList();
}

std::optional<QColor> FakeServices::chooseColor(QWidget *parent, const QColor &initial)
{
    return colorAnswer ? colorAnswer(parent, initial) : std::nullopt;
}

std::optional<TFontChoice> FakeServices::chooseFont(QWidget *parent, const TFontChoice &initial)
{
    return fontAnswer ? fontAnswer(parent, initial) : std::nullopt;
}

QDateTime FakeServices::now() const
{
    return clock.value_or(QDateTime::currentDateTime());
}

QRect FakeServices::screenGeometry() const
{
    if (screen) return *screen;
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

QRect FakeServices::availableGeometry() const
{
    if (available) return *available;
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

QList<QRect> FakeServices::screenGeometries() const
{
    if (screens) return *screens;
    QList<QRect> list;
    for (const QScreen *s : QGuiApplication::screens())
        list << s->geometry();
    return list;
}

QList<QRect> FakeServices::availableGeometries() const
{
    if (availableAreas) return *availableAreas;
    QList<QRect> list;
    for (const QScreen *s : QGuiApplication::screens())
        list << s->availableGeometry();
    return list;
}

DesktopWallpaper::Result FakeServices::installWallpaper(const QString &path)
{
    {
        const QMutexLocker lock(&m_installMutex);
        m_installed << path;
    }
    return installer ? installer(path) : DesktopWallpaper::Result{true, {}};
}

QStringList FakeServices::installed() const
{
    const QMutexLocker lock(&m_installMutex);
    return m_installed;
}

void FakeServices::quit()
{
    ++quits;
}
