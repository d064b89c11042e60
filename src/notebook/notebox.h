#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QMenu>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include <QPointer>

#include <memory>
#include <optional>

class QMimeData;
class QTextCharFormat;

// One of the six note boxes redt1 ... redt6. The stored form of a box is its document as RTF.
// textChanged() is the change event: it fires after every change of the text, the box's own
// loads included.
class TNoteBox : public QTextEdit
{
    Q_OBJECT
public:
    explicit TNoteBox(QWidget *parent = nullptr);
    ~TNoteBox() override;

    // The whole document, text and character formatting, as RTF.
    QByteArray saveDocument() const;
    // Replaces the document; data that is not RTF loads as plain text, empty data empties the
    // box.
    void loadDocument(QByteArrayView data);

    // A document for this box read from its stored form, built off-screen: nothing is laid out
    // until it is handed over by takeDocument.
    std::unique_ptr<QTextDocument> readDocument(QByteArrayView data) const;
    // Shows the document in one step; the box owns it from now on.
    void takeDocument(std::unique_ptr<QTextDocument> doc);
    // Shows a document owned elsewhere, which must outlive its showing here; the caret goes to
    // its start and its undo steps stay with it. A box not yet shown lays it out at once at
    // the size it has then. Before the box's first paint, only the paragraphs it can show
    // are laid out; the rest follow right after that paint, or as soon as the box is used,
    // scrolled or made taller. The text is whole all along.
    void showDocument(QTextDocument *doc);

    // For a box not yet shown, which learns its size and scroll bar only when it is shown:
    // sends now the resizes the show would send, so that its text is laid out at its size
    // now, and again at the show only if that size changes. Nothing for a shown box.
    void settleGeometry();

    // The text without formatting, lines joined by CR LF.
    QString plainTextCrLf() const;

    // Puts text in place of the selection, or at the caret. At the caret the text takes the
    // insertion attributes; in place of a selection it takes the format of the selection's first
    // character, whichever end the caret is at.
    void replaceSelection(const QString &text);
    // Merges a format into the selection, or into the insertion attributes when nothing is
    // selected.
    void mergeSelectionFormat(const QTextCharFormat &format);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;

    // Off by default: the selection is drawn only while the box has the focus.
    void setKeepSelectionVisible(bool keep);
    bool keepSelectionVisible() const { return m_keepSelection; }

    // While the box has the focus a 1-pixel line of this colour runs along its top, under its
    // caption; invalid (the default) draws none.
    void setFocusCueColor(const QColor &color);
    QColor focusCueColor() const { return m_focusCue; }

    // Shown in place of the standard context menu; not owned. Null restores the standard menu.
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    QMenu *popupMenu() const { return m_popupMenu; }

signals:
    // The focus-leave event: the focus went to another control of the window (not to another
    // application or to a popup menu).
    void exited();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Pasted and dropped data arrive as text with the character formatting the stored form
    // keeps; pictures are refused, because the stored form cannot hold them and they would
    // vanish at the next load.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Keeps the shaped glyphs of the document's paragraphs, and of those it gains, for paints.
    void keepGlyphsOf(QTextDocument *doc);

    // Leaves the paragraphs below the box's height out of the layout of a document about to
    // be shown, none of whose paragraphs is lower than `line`.
    void hideTail(QTextDocument &doc, qreal line);
    // Shows the paragraphs hideTail left out; laid out again unless the document is leaving.
    void unhideTail(bool layOut = true);

    QMetaObject::Connection m_newParagraphs;
    bool m_painted = false;
    // The document whose last paragraphs are hidden, until they are shown.
    QPointer<QTextDocument> m_tailOf;
    int m_tailHeight = 0;
    bool m_keepSelection = false;
    QColor m_focusCue;
    QPointer<QMenu> m_popupMenu;
    // The selection hidden while the box is not focused, given back when the focus returns.
    std::optional<QTextCursor> m_hiddenSelection;
};
