#pragma once

#include "framelessdialog.h"

class QLabel;
class QPushButton;
class Services;

// A secondary window of the notebook with a title line, a close button and a framed body, in
// the look of the password window.
class TToolFrm : public FramelessDialog
{
    Q_OBJECT
public:
    TToolFrm(Services &services, QWidget *owner, const QSize &clientSize, const QString &caption);

    int ShowModal();
    QLabel *lblTitle() const { return m_title; }

protected:
    // A push button in the window's style.
    QPushButton *makeButton(const char *name, const QString &text, const QRect &geometry);
    void paintEvent(QPaintEvent *event) override;

    Services &m_services;

private:
    QLabel *m_title = nullptr;
};
