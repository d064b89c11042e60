#pragma once

#include "services.h"

#include <QColor>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QMenu;
class QPushButton;
class QTextCharFormat;
class QWidget;
class TNoteBox;

// The editing commands of the note boxes: the tool row above them, the popup menu
// The boxes' menu (object name pmDeskTopMonCal) shared by the six boxes, and the colour and font
// dialogs. Every command acts on the note box of pnlRight that has the keyboard focus; with none
// focused it does nothing and opens no dialog. Text commands fire the box's change event, which
// saves the week.
class TEditCommands : public QObject
{
    Q_OBJECT
public:
    // Creates the tools on mainWindow and attaches the popup menu to the note boxes that are
    // children of pnlRight; both must outlive this object (it is a child of mainWindow), and
    // the services too. The colour and font dialogs and the clock come from the services.
    TEditCommands(QWidget *mainWindow, QWidget *pnlRight, Services &services);

    // The note box that has the keyboard focus, found in pnlRight's child order; or null.
    TNoteBox *targetBox() const;

    QMenu *boxMenu() const { return m_menu; }

    // ColorDialog1 and FontDlg keep the last confirmed choice between uses.
    QColor colorDialogColor() const { return m_color; }
    TFontChoice fontDialogChoice() const { return m_font; }

    // " HH:MM ", 24-hour, both zero-padded.
    static QString timeMark(const QTime &time);
    // The chosen font as one format: name, colour, size in points, pitch and style, in this
    // order.
    static QTextCharFormat fontFormat(const TFontChoice &choice);

    // The handlers of the menu items (named N1 ... N13, V1, X1, CtrlZ1 for style sheets and
    // tests) and of the tools.
    void copyClick();
    void pasteClick();
    void deleteClick();
    void cutClick();
    void tickClick();
    void crossClick();
    void undoClick();
    void blueMarkClick();
    void redMarkClick();
    void pinkMarkClick();
    void btnGouClick();
    void btnXClick();
    void imgDateClick();
    void imgRedColorClick();
    void imgFontClick();
    void btnClearRdtClick();

private:
    void createTools();
    void createMenu();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption,
                     void (TEditCommands::*handler)());
    void markBlock(const QColor &color);

    QWidget *m_mainWindow;
    Services &m_services;
    QWidget *m_pnlRight;
    QMenu *m_menu = nullptr;

    QColor m_color = Qt::black;
    TFontChoice m_font;
};
