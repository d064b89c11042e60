/*
 * Records each call the program makes to its services and answers from the callbacks and optional
 * values the test set. Unset file, picture, color and font dialogs answer cancelled, and unset
 * screens fall back to the inner SystemServices. A message is appended before onMessage runs, so
 * the callback already finds it in the list. An unanswered modal dialog or an unset clock fails
 * the running test yet still returns a value, so the caller goes on.
 */
#include "fakeservices.h"

#include <QDialog>
#include <QMutexLocker>
#include <QTest>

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

void FakeServices::failOnMessage()
{
    onMessage = [](const Message &m) {
        // QFAIL returns only from this lambda, so the message stays recorded and showMessage's
        // caller carries on.
        QFAIL(qPrintable(QStringLiteral("unexpected message: ") + m.text));
    };
}

int FakeServices::runModal(QDialog &dialog)
{
    ++modalRuns;
    if (modalRunner) return modalRunner(dialog);
    // qFail is called directly because QFAIL's bare return does not fit an int function; the
    // caller then sees the dialog rejected.
    QTest::qFail(qPrintable(QStringLiteral("a dialog without an answer: ") + dialog.objectName() +
                            QLatin1Char(' ') + dialog.windowTitle()),
                 __FILE__, __LINE__);
    return QDialog::Rejected;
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
    if (clock) return *clock;
    QTest::qFail("the time was asked for, but the test set no clock", __FILE__, __LINE__);
    // A fixed time, so that a failing test still runs the same way every day.
    return QDateTime(QDate(2000, 1, 1), QTime(12, 0));
}

QRect FakeServices::screenGeometry() const
{
    return screen.value_or(m_system.screenGeometry());
}

QRect FakeServices::availableGeometry() const
{
    return available.value_or(m_system.availableGeometry());
}

QList<QRect> FakeServices::screenGeometries() const
{
    return screens.value_or(m_system.screenGeometries());
}

QList<QRect> FakeServices::availableGeometries() const
{
    return availableAreas.value_or(m_system.availableGeometries());
}

DesktopWallpaper::Result FakeServices::installWallpaper(const QString &path)
{
    {
        // The lock is released before the installer runs, so a slow installer on the worker thread
        // never blocks installed().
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
