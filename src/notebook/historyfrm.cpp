#include "historyfrm.h"

#include "notebox.h"
#include "textcount.h"
#include "uistyle.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace
{
constexpr QSize ClientSize(640, 400);

constexpr qsizetype kSnippetLength = 16;

QString snippetOf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    text = text.trimmed();
    if (text.size() > kSnippetLength) text = text.left(kSnippetLength) + QStringLiteral("…");
    return text;
}

// The one stretch in which `newer` differs from `older`, as characters added and removed and
// the text either way: "+12 字 “下午去银行”", "−3 字 删去“开会”", "+2 −1 字 “明天”".
QString changeText(const QString &older, const QString &newer)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(older.size(), newer.size());
    while (prefix < shorter && older[prefix] == newer[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           older[older.size() - 1 - suffix] == newer[newer.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair at either end.
    if (prefix > 0 && older.at(prefix - 1).isHighSurrogate()) --prefix;
    if (suffix > 0 && older.at(older.size() - suffix).isLowSurrogate()) --suffix;
    const QString removed = older.mid(prefix, older.size() - prefix - suffix);
    const QString added = newer.mid(prefix, newer.size() - prefix - suffix);
    const qsizetype plus = CharacterCount(added), minus = CharacterCount(removed);
    if (plus > 0 && minus > 0)
        return QStringLiteral("+%1 −%2 字 “%3”").arg(plus).arg(minus).arg(snippetOf(added));
    if (plus > 0) return QStringLiteral("+%1 字 “%2”").arg(plus).arg(snippetOf(added));
    if (minus > 0) return QStringLiteral("−%1 字 删去“%2”").arg(minus).arg(snippetOf(removed));
    return QStringLiteral("只改了换行");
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

QString THistoryFrm::rowText(const TNoteVersions::Version &version,
                             const TNoteVersions::Version *older)
{
    const QString firstLine = version.firstLine();
    const QString last = older && older->firstLine() == firstLine
                             ? changeText(older->plainText, version.plainText)
                             : firstLine;
    return QStringLiteral("%1  %2 字  %3")
        .arg(version.savedAt.toString(QStringLiteral("MM月dd日 HH:mm:ss")))
        .arg(CharacterCount(version.plainText))
        .arg(last);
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
        for (qsizetype i = 0; i < m_versions.size(); ++i) {
            const TNoteVersions::Version *older =
                i + 1 < m_versions.size() ? &m_versions[i + 1] : nullptr;
            m_list->addItem(rowText(m_versions[i], older));
            m_list->item(int(i))->setToolTip(m_list->item(int(i))->text());
        }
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
