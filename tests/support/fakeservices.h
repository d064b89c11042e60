#pragma once

#include "systemservices.h"

#include <QMutex>

#include <functional>

// Services for tests: records every call and answers the dialogs as told, never with a modal
// loop. A modal dialog without an answer, or a question for the time with no clock set, fails
// the running test: nothing falls back to the desktop. Each test makes its own.
class FakeServices : public Services
{
public:
    struct Message {
        QWidget *owner;
        QString text;
        QString caption;
    };
    // Every message box, in order.
    QList<Message> messages;
    QStringList texts() const;
    // Called after each message is recorded.
    std::function<void(const Message &)> onMessage;
    // Sets onMessage to fail the running test: for tests that expect no message at all.
    void failOnMessage();

    // Answers a modal dialog; unset, the test fails and the dialog is rejected.
    std::function<int(QDialog &)> modalRunner;
    int modalRuns = 0;

    // Unset dialogs answer "cancelled".
    std::function<std::optional<QString>(QWidget *, const QString &presetName,
                                         const QString &filter)>
        saveAnswer;
    std::function<QStringList(QWidget *)> picturesAnswer;
    std::function<std::optional<QColor>(QWidget *, const QColor &)> colorAnswer;
    std::function<std::optional<TFontChoice>(QWidget *, const TFontChoice &)> fontAnswer;

    // Unset: the test fails at the first question for the time.
    std::optional<QDateTime> clock;
    // Unset: the real screens.
    std::optional<QRect> screen;
    std::optional<QRect> available;
    std::optional<QList<QRect>> screens;
    std::optional<QList<QRect>> availableAreas;
    // One screen for all four of the above.
    void setScreen(const QRect &whole, const QRect &availableArea)
    {
        screen = whole;
        available = availableArea;
        screens = QList<QRect>{whole};
        availableAreas = QList<QRect>{availableArea};
    }

    // The desktop. Runs on the apply's worker thread; unset, every picture is taken.
    std::function<DesktopWallpaper::Result(const QString &path)> installer;
    QStringList installed() const;

    int quits = 0;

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

private:
    // The real screens, where a test sets none.
    SystemServices m_system;
    mutable QMutex m_installMutex;
    QStringList m_installed;
};
