#pragma once

// The options menu's print and export commands: "打印本周…", "导出 PDF…" and "导出全部记事…".

#include "notesexport.h"
#include "pdfexport.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QTextDocument;
class Services;

namespace PagesUi
{

// The week of `monday` in the print preview, from which it is printed. boxes: the six boxes'
// documents; a null one is read from the notes database of `connection` (a note too long for
// its box).
void printWeek(Services &services, QWidget *parent, sqlite3 *db, const QDate &monday,
               const std::array<const QTextDocument *, 6> &boxes);
// Lays the week out on the printer's pages; the preview calls it for every change of page
// setup. The number of pages.
int paintWeek(QPrinter &printer, const QDate &monday,
              const std::array<const QTextDocument *, 6> &notes);

// "导出 PDF": the week or month of `day`, or a range, for the notes of `connection`.
void exportPdf(Services &services, QWidget *parent, sqlite3 *db, const QDate &day);
// "导出全部记事": Markdown or HTML into a folder.
void exportAll(Services &services, QWidget *parent, sqlite3 *db);

// The choices of "导出 PDF".
class PdfDialog : public QDialog
{
    Q_OBJECT
public:
    PdfDialog(const QDate &day, QWidget *parent = nullptr);
    PdfExport::Range range() const;

    QRadioButton *week, *month, *custom;
    QDateEdit *from, *to;
    QCheckBox *notesOnly;
    QComboBox *orientation;

private:
    QDate m_day;
};

// The choices of "导出全部记事".
class ExportAllDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportAllDialog(QWidget *parent = nullptr);
    NotesExport::Format format() const;
    QString folder() const;

    QRadioButton *markdown, *html;
    QLineEdit *folderEdit;
};

} // namespace PagesUi
