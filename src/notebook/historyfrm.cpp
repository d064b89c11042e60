#include "historyfrm.h"

#include "notebox.h"
#include "uistyle.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace
{
constexpr QSize ClientSize(640, 400);

QString sizeText(qsizetype bytes)
{
    if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
    return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
}
} // namespace

THistoryFrm::THistoryFrm(Services &services, QWidget *owner)
    : TToolFrm(services, owner, ClientSize, QStringLiteral("历史版本"))
{
    setObjectName(QStringLiteral("HistoryFrm"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstVersions"));
    m_list->setGeometry(12, 44, 282, 304);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    connect(m_list, &QListWidget::currentRowChanged, this, &THistoryFrm::lstVersionsChange);

    m_preview = new TNoteBox(this);
    m_preview->setObjectName(QStringLiteral("redtPreview"));
    m_preview->setGeometry(304, 44, 324, 304);
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setStyleSheet(
        QStringLiteral("TNoteBox { border: 1px solid %1; }").arg(UiStyle::Frame.name()));

    m_empty = new QLabel(QStringLiteral("这一天的记事还没有历史版本。"), this);
    m_empty->setObjectName(QStringLiteral("lblEmpty"));
    m_empty->setGeometry(24, 60, 240, 20);
    m_empty->hide();

    m_restore = makeButton("btnRestore", QStringLiteral("恢复此版本"), QRect(436, 360, 92, 26));
    connect(m_restore, &QPushButton::clicked, this, &THistoryFrm::btnRestoreClick);
    QPushButton *close = makeButton("btnCancel", QStringLiteral("关闭"), QRect(536, 360, 92, 26));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString THistoryFrm::rowText(const TNoteVersions::Version &version)
{
    return QStringLiteral("%1    %2    %3")
        .arg(version.savedAt.toString(QStringLiteral("MM月dd日 HH:mm:ss")),
             sizeText(version.size()), version.firstLine());
}

void THistoryFrm::setVersions(const QString &dayCaption, QList<TNoteVersions::Version> versions,
                              bool canRestore)
{
    m_versions = std::move(versions);
    m_canRestore = canRestore;
    m_chosen.reset();
    lblTitle()->setText(QStringLiteral("历史版本 — ") + dayCaption);
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const TNoteVersions::Version &version : m_versions)
            m_list->addItem(rowText(version));
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setToolTip(m_versions[i].firstLine());
    }
    m_empty->setVisible(m_versions.isEmpty());
    m_list->setCurrentRow(m_versions.isEmpty() ? -1 : 0);
    lstVersionsChange();
}

void THistoryFrm::lstVersionsChange()
{
    const int row = m_list->currentRow();
    const bool valid = row >= 0 && row < m_versions.size();
    m_preview->loadDocument(valid ? QByteArrayView(m_versions[row].content) : QByteArrayView());
    m_restore->setEnabled(valid && m_canRestore);
}

void THistoryFrm::btnRestoreClick()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_versions.size() || !m_canRestore) return;
    m_chosen = m_versions[row];
    accept();
}
