#include "toolfrm.h"

#include "services.h"
#include "uistyle.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

TToolFrm::TToolFrm(Services &services, QWidget *owner, const QSize &clientSize,
                   const QString &caption)
    : FramelessDialog(owner, clientSize, caption), m_services(services)
{
    setPalette(UiStyle::palette());
    setAutoFillBackground(true);
    setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    setStyleSheet(UiStyle::buttonStyle());

    m_title = new QLabel(caption, this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setFont(UiStyle::pixelFont(QStringLiteral("微软雅黑"), 16, true));
    m_title->setGeometry(12, 6, clientSize.width() - 60, 24);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette titlePal = m_title->palette();
    titlePal.setColor(QPalette::WindowText, UiStyle::Navy);
    m_title->setPalette(titlePal);

    auto *close = new CloseButton(this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->move(clientSize.width() - close->width() - 1, 1);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
}

int TToolFrm::ShowModal()
{
    return m_services.runModal(*this);
}

QPushButton *TToolFrm::makeButton(const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

void TToolFrm::paintEvent(QPaintEvent *event)
{
    FramelessDialog::paintEvent(event);
    QPainter p(this);
    UiStyle::paintWash(p, QRect(0, 0, width(), 36), UiStyle::Light, UiStyle::Blue);
    p.setPen(UiStyle::Frame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
