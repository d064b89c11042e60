#include "services.h"

#include <QPushButton>

QString Services::appTitle()
{
    return QStringLiteral("KQ周记事本");
}

int Services::ask(QWidget *parent, const QString &objectName, const QString &text,
                  const QList<Answer> &answers, int defaultIndex, int escapeIndex)
{
    QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    QList<QAbstractButton *> buttons;
    for (const Answer &answer : answers)
        buttons << box.addButton(answer.text, answer.role);
    box.setDefaultButton(static_cast<QPushButton *>(buttons.at(defaultIndex)));
    box.setEscapeButton(buttons.at(escapeIndex));
    runModal(box);
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? escapeIndex : int(chosen);
}
