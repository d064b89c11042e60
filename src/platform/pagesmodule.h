#pragma once

#include <array>

class QDate;
class QString;
class QTextDocument;
class QWidget;
class Services;
struct sqlite3;

// What the pages module (libkqpages.so: Qt Print Support, the PDF writer) does for the options
// menu; pagesModule() loads it on first use.
class PagesModule
{
public:
    // The week of `monday` in the print preview. boxes: the six boxes' documents; a null one is
    // read from the notes database (a note too long for its box).
    virtual void printWeek(Services &services, QWidget *parent, sqlite3 *db, const QDate &monday,
                           const std::array<const QTextDocument *, 6> &boxes) = 0;
    // "导出 PDF…" for the week or month of `day`, or a range.
    virtual void exportPdf(Services &services, QWidget *parent, sqlite3 *db, const QDate &day) = 0;
    // "导出全部记事…": Markdown or HTML into a folder.
    virtual void exportAll(Services &services, QWidget *parent, sqlite3 *db) = 0;

protected:
    ~PagesModule() = default;
};

// The module, loaded on first use; nullptr with *error set to the user's message when it cannot
// be loaded.
PagesModule *pagesModule(QString *error = nullptr);

// The entry the module exports.
extern "C" PagesModule *kq_pages_module();
