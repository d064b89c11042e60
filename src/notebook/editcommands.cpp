/*
 * Builds the note editing tools on the main window and the shared popup menu, and sends each
 * command to the focused note box of pnlRight. targetBox finds that box. editable drops read-only
 * boxes for the commands that change text, while copy works on any box. The colour and font
 * dialogs come from Services; their last confirmed choices stay in m_color and m_font for the next
 * opening. fontFormat turns a font choice into a character format that is merged into the
 * selection.
 */
#include "editcommands.h"

#include "fontsubstitutions.h"
#include "kqresources.h"

#include "notebox.h"

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>

namespace
{

// Inserted by the tick, cross and colour-mark commands.
const QChar kTick(0x221A);
const QChar kCross(0x00D7);
const QChar kBlock(0x2588);

QToolButton *makePicture(QWidget *parent, const char *name, QStringView picture, QPoint pos,
                         const QString &hint)
{
    auto *tool = new QToolButton(parent);
    tool->setObjectName(QLatin1String(name));
    const QPixmap pixmap = KqResources::pixmap(picture);
    // A missing picture falls back to 22 by 20 so the button keeps a clickable size.
    const QSize size = pixmap.isNull() ? QSize(22, 20) : pixmap.size();
    tool->setIcon(QIcon(pixmap));
    tool->setIconSize(size);
    tool->setGeometry(QRect(pos, size));
    tool->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    tool->setCursor(Qt::PointingHandCursor);
    tool->setToolTip(hint);
    // NoFocus keeps the keyboard focus in the note box on a click, which targetBox relies on to
    // find the target.
    tool->setFocusPolicy(Qt::NoFocus);
    return tool;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &family, int pixelSize, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    // An empty family keeps the button's default font.
    if (!family.isEmpty()) button->setFont(substitutedFont(family, pixelSize));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TEditCommands::TEditCommands(QWidget *mainWindow, QWidget *pnlRight, Services &services)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_services(services), m_pnlRight(pnlRight)
{
    setObjectName(QStringLiteral("editCommands"));
    // FontDlg at first: 宋体, 16 px (12 points at 96 dpi), black.
    m_font.font = QFont(QStringLiteral("宋体"));
    // 12 points is 16 pixels at 96 dpi.
    m_font.font.setPointSizeF(12);
    m_font.color = Qt::black;
    createTools();
    createMenu();
    // Only boxes that are already children of pnlRight get the menu; boxes added later do not.
    for (QObject *child : m_pnlRight->children())
        if (auto *box = qobject_cast<TNoteBox *>(child)) box->setPopupMenu(m_menu);
}

void TEditCommands::createTools()
{
    QWidget *w = m_mainWindow;
    auto *imgFont =
        makePicture(w, "imgFont", u"tool_font", QPoint(317, 58), QStringLiteral("字体大小设置"));
    auto *btnGou = makeButton(w, "btnGou", QString(kTick), QStringLiteral("Arial Black"), 14,
                              QRect(341, 55, 23, 22));
    auto *btnX = makeButton(w, "btnX", QStringLiteral("X"), QStringLiteral("Arial Black"), 12,
                            QRect(365, 55, 23, 22));
    auto *imgDate =
        makePicture(w, "imgDate", u"tool_date", QPoint(395, 54), QStringLiteral("插入时间"));
    auto *imgRedColor =
        makePicture(w, "imgRedColor", u"tool_color", QPoint(441, 61), QStringLiteral("字体颜色"));
    auto *btnClearRdt = makeButton(w, "btnClearRdt", QStringLiteral("内容清空"), QString(), 0,
                                   QRect(698, 55, 75, 22));
    btnClearRdt->setToolTip(QStringLiteral("《清除以下表格内容》"));
    // Created hidden; its handler clears every writable box at once.
    btnClearRdt->hide();

    connect(imgFont, &QAbstractButton::clicked, this, &TEditCommands::imgFontClick);
    connect(btnGou, &QAbstractButton::clicked, this, &TEditCommands::btnGouClick);
    connect(btnX, &QAbstractButton::clicked, this, &TEditCommands::btnXClick);
    connect(imgDate, &QAbstractButton::clicked, this, &TEditCommands::imgDateClick);
    connect(imgRedColor, &QAbstractButton::clicked, this, &TEditCommands::imgRedColorClick);
    connect(btnClearRdt, &QAbstractButton::clicked, this, &TEditCommands::btnClearRdtClick);
}

QAction *TEditCommands::addItem(QMenu *menu, const char *name, const QString &caption,
                                void (TEditCommands::*handler)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TEditCommands::createMenu()
{
    m_menu = new QMenu(m_mainWindow);
    m_menu->setObjectName(QStringLiteral("pmDeskTopMonCal"));
    addItem(m_menu, "N1", QStringLiteral("复制"), &TEditCommands::copyClick);
    addItem(m_menu, "N2", QStringLiteral("粘贴"), &TEditCommands::pasteClick);
    addItem(m_menu, "N9", QStringLiteral("删除"), &TEditCommands::deleteClick);
    addItem(m_menu, "N3", QStringLiteral("剪切"), &TEditCommands::cutClick);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N6"));
    addItem(m_menu, "V1", QStringLiteral("打V"), &TEditCommands::tickClick);
    addItem(m_menu, "X1", QStringLiteral("打X"), &TEditCommands::crossClick);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N5"));
    addItem(m_menu, "CtrlZ1", QStringLiteral("撤销(Ctrl+Z)"), &TEditCommands::undoClick);
    QMenu *marks = m_menu->addMenu(QStringLiteral("添加标注"));
    marks->setObjectName(QStringLiteral("N10"));
    // Both the submenu and its action carry the name N10, so either can be found by it.
    marks->menuAction()->setObjectName(QStringLiteral("N10"));
    addItem(marks, "N11", QStringLiteral("蓝"), &TEditCommands::blueMarkClick);
    addItem(marks, "N12", QStringLiteral("红"), &TEditCommands::redMarkClick);
    addItem(marks, "N13", QStringLiteral("粉色"), &TEditCommands::pinkMarkClick);
}

TNoteBox *TEditCommands::targetBox() const
{
    for (QObject *child : m_pnlRight->children()) {
        auto *box = qobject_cast<TNoteBox *>(child);
        // The first focused box in child order wins; with none, every command returns without
        // acting.
        if (box && box->hasFocus()) return box;
    }
    return nullptr;
}

namespace
{
// A box refuses edits while it is read-only (its week could not be loaded, so nothing typed
// into it could be saved).
TNoteBox *editable(TNoteBox *box)
{
    return box && !box->isReadOnly() ? box : nullptr;
}
} // namespace

QString TEditCommands::timeMark(const QTime &time)
{
    // A 24-hour time padded to two digits each: 9:05 gives " 09:05 ".
    return QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ');
}

QTextCharFormat TEditCommands::fontFormat(const TFontChoice &choice)
{
    const QFont &font = choice.font;
    // A family chosen in a non-Chinese session would otherwise draw Chinese in another
    // language's glyph forms.
    ensureChineseFallback(font.family());
    QTextCharFormat format;
    format.setFontFamilies({font.family()});
    format.setForeground(choice.color);
    // 96 dpi for a font given in pixels, as the stored form counts them
    format.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75);
    // The pitch of the font the name resolves to, not of the request.
    format.setFontFixedPitch(QFontInfo(font).fixedPitch());
    format.setFontWeight(font.weight());
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());
    format.setFontStrikeOut(font.strikeOut());
    return format;
}

void TEditCommands::copyClick()
{
    if (TNoteBox *box = targetBox()) box->copy();
}

void TEditCommands::pasteClick()
{
    if (TNoteBox *box = editable(targetBox())) box->paste();
}

void TEditCommands::deleteClick()
{
    TNoteBox *box = editable(targetBox());
    if (!box) return;
    // Removes only the selection; with no selection nothing is deleted.
    QTextCursor cursor = box->textCursor();
    cursor.removeSelectedText();
    box->setTextCursor(cursor);
}

void TEditCommands::cutClick()
{
    if (TNoteBox *box = editable(targetBox())) box->cut();
}

void TEditCommands::tickClick()
{
    if (TNoteBox *box = editable(targetBox())) box->replaceSelection(QString(kTick));
}

void TEditCommands::crossClick()
{
    if (TNoteBox *box = editable(targetBox())) box->replaceSelection(QString(kCross));
}

void TEditCommands::undoClick()
{
    if (TNoteBox *box = editable(targetBox())) box->undo();
}

void TEditCommands::markBlock(const QColor &color)
{
    TNoteBox *box = editable(targetBox());
    if (!box) return;
    QTextCharFormat format;
    format.setForeground(color);
    // One undo step for the colour and the block.
    QTextCursor group = box->textCursor();
    // The edit block is begun on a copy of the box's cursor; it shares the document, so the format
    // merge and the replacement below undo as one step.
    group.beginEditBlock();
    box->mergeSelectionFormat(format);
    box->replaceSelection(QString(kBlock));
    group.endEditBlock();
}

void TEditCommands::blueMarkClick()
{
    markBlock(QColor(0, 0, 255));
}

void TEditCommands::redMarkClick()
{
    markBlock(QColor(255, 0, 0));
}

void TEditCommands::pinkMarkClick()
{
    markBlock(QColor(255, 0, 255));
}

void TEditCommands::btnGouClick()
{
    tickClick();
}

void TEditCommands::btnXClick()
{
    crossClick();
}

void TEditCommands::imgDateClick()
{
    if (TNoteBox *box = editable(targetBox()))
        box->replaceSelection(timeMark(m_services.now().time()));
}

void TEditCommands::imgRedColorClick()
{
    // QPointer turns null if the box is destroyed while the modal dialog runs, which the check
    // after the dialog catches.
    QPointer<TNoteBox> box = editable(targetBox());
    if (!box) return;
    // A dialog takes the focus, and a box that loses it hides its selection by dropping it.
    const QTextCursor selection = box->textCursor();
    const std::optional<QColor> color = m_services.chooseColor(m_mainWindow, m_color);
    // A cancelled dialog, an invalid colour or a vanished box changes nothing, and m_color keeps
    // the previous choice.
    if (!color || !color->isValid() || !box) return;
    m_color = *color;
    QTextCharFormat format;
    format.setForeground(*color);
    // Puts back the selection taken before the dialog, so the colour goes onto the text the user
    // had marked.
    box->setTextCursor(selection);
    box->mergeSelectionFormat(format);
}

void TEditCommands::imgFontClick()
{
    QPointer<TNoteBox> box = editable(targetBox());
    if (!box) return;
    const QTextCursor selection = box->textCursor();
    const std::optional<TFontChoice> choice = m_services.chooseFont(m_mainWindow, m_font);
    // As with the colour: a cancel or a vanished box keeps m_font and the text unchanged.
    if (!choice || !box) return;
    m_font = *choice;
    box->setTextCursor(selection);
    box->mergeSelectionFormat(fontFormat(*choice));
}

void TEditCommands::btnClearRdtClick()
{
    for (QObject *child : m_pnlRight->children()) {
        auto *box = qobject_cast<TNoteBox *>(child);
        // Read-only boxes keep their text, since their weeks could not be saved.
        if (box && !box->isReadOnly()) box->clear();
    }
}
