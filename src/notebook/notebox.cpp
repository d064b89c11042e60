#include "notebox.h"

#include "fontsubstitutions.h"
#include "notescrollbar.h"
#include "rtfcodec.h"
#include "weeksession.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace
{

// What the stored form keeps of a character's format: family, size, weight, italic,
// underline, strike-out and a plain text colour. Anything else shown after a paste would be
// gone after the next load.
QTextCharFormat storableFormat(const QTextCharFormat &from)
{
    QTextCharFormat to;
    if (from.hasProperty(QTextFormat::FontFamilies))
        to.setFontFamilies(from.property(QTextFormat::FontFamilies).toStringList());
    if (from.hasProperty(QTextFormat::FontPointSize) && from.fontPointSize() > 0)
        to.setFontPointSize(from.fontPointSize());
    else if (from.hasProperty(QTextFormat::FontPixelSize) &&
             from.intProperty(QTextFormat::FontPixelSize) > 0)
        // 96 dpi, as the stored form converts pixel sizes
        to.setFontPointSize(from.intProperty(QTextFormat::FontPixelSize) * 0.75);
    if (from.hasProperty(QTextFormat::FontWeight)) to.setFontWeight(from.fontWeight());
    if (from.hasProperty(QTextFormat::FontItalic)) to.setFontItalic(from.fontItalic());
    if (from.hasProperty(QTextFormat::TextUnderlineStyle) ||
        from.hasProperty(QTextFormat::FontUnderline))
        to.setFontUnderline(from.fontUnderline());
    if (from.hasProperty(QTextFormat::FontStrikeOut)) to.setFontStrikeOut(from.fontStrikeOut());
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() != Qt::NoBrush)
        to.setForeground(from.foreground().color());
    return to;
}

// The height of a line of the smallest font the document has, which every paragraph is at
// least; nullopt when a paragraph may be lower (a line height or margin of its own, an object,
// a frame).
std::optional<qreal> lowestParagraph(const QTextDocument &doc)
{
    if (!doc.rootFrame()->childFrames().isEmpty()) return std::nullopt;
    qreal line = QFontMetricsF(doc.defaultFont()).height();
    for (const QTextFormat &format : doc.allFormats()) {
        if (format.isBlockFormat()) {
            const QTextBlockFormat block = format.toBlockFormat();
            if (block.lineHeightType() != QTextBlockFormat::SingleHeight || block.topMargin() < 0 ||
                block.bottomMargin() < 0)
                return std::nullopt;
        }
        if (format.isCharFormat()) {
            if (format.objectType() != QTextFormat::NoObject) return std::nullopt;
            line = std::min(
                line,
                QFontMetricsF(format.toCharFormat().font().resolve(doc.defaultFont())).height());
        }
    }
    return line;
}

// Qt drops a paragraph's shaped glyphs once it is laid out, and shapes its visible lines
// again at every paint. A note is small: its paragraphs keep theirs.
void keepGlyphs(const QTextDocument &doc, int from, int to)
{
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next())
        block.layout()->setCacheEnabled(true);
}

// What a user does to a box that may reach text below its first lines: typing, the mouse,
// the wheel, menus, drops.
bool needsWholeText(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

QString withoutObjects(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace

TNoteBox::~TNoteBox()
{
    // A document owned elsewhere outlives the box: it goes back whole.
    unhideTail(false);
}

TNoteBox::TNoteBox(QWidget *parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new TNoteScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TNoteScrollBar(Qt::Horizontal, this));
    setAcceptRichText(true);
    const QFont font = WeekSession::defaultFont();
    setFont(font);
    document()->setDefaultFont(font);
    // Tab moves between the boxes; Ctrl+Tab types a tab character.
    setTabChangesFocus(true);
}

QByteArray TNoteBox::saveDocument() const
{
    return Rtf::write(*document());
}

void TNoteBox::loadDocument(QByteArrayView data)
{
    // A load starts a new note: the caret goes to the start and the old week's undo steps go.
    takeDocument(readDocument(data));
}

std::unique_ptr<QTextDocument> TNoteBox::readDocument(QByteArrayView data) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(document()->defaultFont());
    Rtf::read(data, *doc);
    return doc;
}

void TNoteBox::takeDocument(std::unique_ptr<QTextDocument> doc)
{
    unhideTail(false);
    m_hiddenSelection.reset();
    ensureChineseFallbacks(*doc);
    // A child of the box: the next setDocument deletes it. Laid out once here, at the box's
    // width, rather than after every insertion of the read.
    doc->setParent(this);
    QTextDocument *shown = doc.release();
    keepGlyphsOf(shown);
    setDocument(shown);
    setTextCursor(QTextCursor(document()));
    document()->clearUndoRedoStacks();
}

void TNoteBox::keepGlyphsOf(QTextDocument *doc)
{
    disconnect(m_newParagraphs);
    keepGlyphs(*doc, 0, doc->characterCount());
    // Before the layout hears of the change: a new paragraph is laid out keeping its glyphs.
    m_newParagraphs =
        connect(doc, &QTextDocument::contentsChange, this,
                [doc](int from, int, int added) { keepGlyphs(*doc, from, from + added); });
}

void TNoteBox::showDocument(QTextDocument *doc)
{
    unhideTail(false);
    m_hiddenSelection.reset();
    ensureChineseFallbacks(*doc);
    // Shaping the text is most of a layout: the document is laid out once, by the box at its
    // own width, not first at its creation and again for the box's text options.
    doc->setDefaultTextOption(document()->defaultTextOption());
    doc->setPageSize(QSizeF(0, 0));
    settleGeometry();
    // A note taller than the box at any width (its paragraphs alone, a line each, overflow it)
    // gets the scroll bar: it is laid out beside it at once, not across the whole box first and
    // again when the bar appears.
    const std::optional<qreal> line = lowestParagraph(*doc);
    const bool tall = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                      !verticalScrollBar()->isVisibleTo(this) && line &&
                      doc->blockCount() * *line > viewport()->height();
    if (tall) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        settleGeometry();
    }
    if (!m_painted && line) hideTail(*doc, *line);
    keepGlyphsOf(doc);
    setDocument(doc);
    if (tall) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    settleGeometry();
    // Paragraphs narrower than the estimate leave the box short of text: the rest then comes
    // before the first paint.
    if (m_tailOf && doc->size().height() < m_tailHeight) unhideTail();
    setTextCursor(QTextCursor(document()));
}

void TNoteBox::hideTail(QTextDocument &doc, qreal line)
{
    if (line <= 0) return;
    m_tailHeight = viewport()->height();
    // The paragraphs that fill the box by an estimate of their lines at its width: an
    // ideograph a full character wide, anything else half one. Notes hold mostly Chinese
    // paragraphs longer than a line; showDocument lays out the rest when the estimate falls
    // short.
    const qreal em = QFontInfo(doc.defaultFont()).pixelSize();
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * doc.documentMargin());
    qreal height = 0;
    QTextBlock block = doc.begin();
    for (; block.isValid() && height < m_tailHeight; block = block.next()) {
        qreal wide = 0;
        for (const QChar c : block.text())
            wide += c.script() == QChar::Script_Han ? em : em / 2;
        height += line * std::max<qreal>(1, std::ceil(wide / width));
    }
    // And one more, as Qt's own layout of a page keeps one below it.
    if (block.isValid()) block = block.next();
    if (!block.isValid()) return;
    for (; block.isValid(); block = block.next())
        block.setVisible(false);
    m_tailOf = &doc;
}

void TNoteBox::unhideTail(bool layOut)
{
    QTextDocument *doc = m_tailOf;
    m_tailOf = nullptr;
    if (!doc) return;
    // By all paragraphs, not a number kept: edits may have moved the first hidden one.
    int from = -1;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.isVisible()) continue;
        if (from < 0) from = block.position();
        block.setVisible(true);
    }
    // Lays out what was hidden without a change of the text: nothing is saved for it.
    if (from >= 0 && layOut) doc->markContentsDirty(from, doc->characterCount() - from);
}

bool TNoteBox::event(QEvent *event)
{
    if (needsWholeText(event->type())) unhideTail();
    return QTextEdit::event(event);
}

bool TNoteBox::viewportEvent(QEvent *event)
{
    if (needsWholeText(event->type())) unhideTail();
    return QTextEdit::viewportEvent(event);
}

void TNoteBox::scrollContentsBy(int dx, int dy)
{
    unhideTail();
    QTextEdit::scrollContentsBy(dx, dy);
}

void TNoteBox::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The paragraphs kept fill the height the text had, which the frame has just set.
    if (m_tailOf && viewport()->height() > m_tailHeight) unhideTail();
}

void TNoteBox::settleGeometry()
{
    if (isVisible()) return;
    // The frame places the viewport and the scroll bar; the viewport's resize lays the text
    // out anew only when its width differs from the one the text was laid out at.
    QResizeEvent frame(size(), size());
    QCoreApplication::sendEvent(this, &frame);
    setAttribute(Qt::WA_PendingResizeEvent, false);
    QWidget *port = viewport();
    if (!port->testAttribute(Qt::WA_PendingResizeEvent)) return;
    const QSize laidOut(qRound(document()->pageSize().width()), port->height());
    QResizeEvent inner(port->size(), laidOut);
    QCoreApplication::sendEvent(port, &inner);
    port->setAttribute(Qt::WA_PendingResizeEvent, false);
}

QString TNoteBox::plainTextCrLf() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void TNoteBox::replaceSelection(const QString &text)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        cursor.insertText(text);
        return;
    }
    // A cursor's own format is that of the character before it, which for a selection made
    // from right to left lies outside the selection.
    QTextCursor first(document());
    first.setPosition(cursor.selectionStart() + 1);
    cursor.insertText(text, first.charFormat());
    setTextCursor(cursor);
}

void TNoteBox::mergeSelectionFormat(const QTextCharFormat &format)
{
    mergeCurrentCharFormat(format);
}

void TNoteBox::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

QColor TNoteBox::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void TNoteBox::setKeepSelectionVisible(bool keep)
{
    m_keepSelection = keep;
}

void TNoteBox::setFocusCueColor(const QColor &color)
{
    m_focusCue = color;
    viewport()->update();
}

void TNoteBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        if (!isReadOnly()) {
            QTextCursor cursor = textCursor();
            cursor.insertText(QStringLiteral("\t"));
            setTextCursor(cursor);
        }
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TNoteBox::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // Right after the frame this paint belongs to.
        if (m_tailOf)
            QMetaObject::invokeMethod(
                this, [this] { unhideTail(); }, Qt::QueuedConnection);
    }
    if (!hasFocus() || !m_focusCue.isValid()) return;
    QPainter p(viewport());
    p.fillRect(QRect(0, 0, viewport()->width(), 1), m_focusCue);
}

void TNoteBox::focusInEvent(QFocusEvent *event)
{
    if (m_hiddenSelection && !m_hiddenSelection->isNull() &&
        m_hiddenSelection->document() == document())
        setTextCursor(*m_hiddenSelection);
    m_hiddenSelection.reset();
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void TNoteBox::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    viewport()->update();
    const Qt::FocusReason reason = event->reason();
    const bool toOtherControl =
        reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    if (!m_keepSelection && textCursor().hasSelection() && reason != Qt::PopupFocusReason) {
        m_hiddenSelection = textCursor();
        QTextCursor caret = textCursor();
        caret.clearSelection();
        setTextCursor(caret);
    }
    if (toOtherControl) emit exited();
}

void TNoteBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popupMenu) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

bool TNoteBox::canInsertFromMimeData(const QMimeData *source) const
{
    if (!source) return false;
    return (source->hasHtml() && acceptRichText()) ||
           (source->hasText() && !withoutObjects(source->text()).isEmpty());
}

void TNoteBox::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly()) return;
    QTextCursor cursor = textCursor();
    if (source->hasHtml() && acceptRichText()) {
        QTextDocument scratch;
        QTextCursor(&scratch).insertFragment(QTextDocumentFragment::fromHtml(source->html()));
        // Pictures are object characters (U+FFFC); tables, lists and frames flatten into
        // their paragraphs.
        bool any = false;
        for (QTextBlock block = scratch.begin(); block.isValid() && !any; block = block.next())
            for (auto it = block.begin(); !it.atEnd() && !any; ++it)
                any = !withoutObjects(it.fragment().text()).isEmpty();
        if (!any && !source->hasText()) return;
        if (any) {
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
                if (block != scratch.begin()) cursor.insertBlock();
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    const QString text = withoutObjects(fragment.text());
                    if (!text.isEmpty())
                        cursor.insertText(text, storableFormat(fragment.charFormat()));
                }
            }
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QString text = withoutObjects(source->text());
    if (text.isEmpty()) return;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}
