// The pages module: printing, PDF and the exports, which need Qt Print Support.

#include "pagesmodule.h"

#include "pagesui.h"

namespace
{

class Pages final : public PagesModule
{
public:
    void printWeek(Services &services, QWidget *parent, sqlite3 *db, const QDate &monday,
                   const std::array<const QTextDocument *, 6> &boxes) override
    {
        PagesUi::printWeek(services, parent, db, monday, boxes);
    }
    void exportPdf(Services &services, QWidget *parent, sqlite3 *db, const QDate &day) override
    {
        PagesUi::exportPdf(services, parent, db, day);
    }
    void exportAll(Services &services, QWidget *parent, sqlite3 *db) override
    {
        PagesUi::exportAll(services, parent, db);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT PagesModule *kq_pages_module()
{
    static Pages module;
    return &module;
}
