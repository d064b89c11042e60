// The print preview of a week with a long note, and the PDF and export dialogs, as pictures:
// kq_pages_shots FOLDER writes preview.png, pdfdialog.png and exportdialog.png there.

#include "pagesui.h"
#include "weekpages.h"

#include "fontsubstitutions.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <array>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    // The pictures go to the folder in the first argument, otherwise to the current folder.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QDate monday(2026, 12, 7);

    // boxes owns the six documents and notes holds plain pointers to them for paintWeek. Both live
    // until main returns, because paintRequested can fire again whenever the preview re-renders.
    std::array<std::unique_ptr<QTextDocument>, 6> boxes;
    std::array<const QTextDocument *, 6> notes{};
    for (int slot = 0; slot < 6; ++slot) {
        boxes[slot] = std::make_unique<QTextDocument>();
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(15);
        boxes[slot]->setDefaultFont(font);
        QTextCursor cursor(boxes[slot].get());
        // Slot 1 gets 60 lines so its note runs long; the others get 3 + slot lines, e.g. 3 for
        // slot 0 and 8 for slot 5.
        const int lines = slot == 1 ? 60 : 3 + slot;
        for (int i = 1; i <= lines; ++i) {
            QTextCharFormat format;
            if (i % 3 == 0) format.setFontWeight(QFont::Bold);
            if (i % 5 == 0) format.setForeground(QColor(0xc0, 0x20, 0x20));
            cursor.insertText(QStringLiteral("第%1行：上午和客户开会，讨论下周的交付计划。").arg(i),
                              format);
            // A new block only between lines, so no empty paragraph is left at the end.
            if (i < lines) cursor.insertBlock();
        }
        notes[slot] = boxes[slot].get();
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(QStringLiteral("打印本周"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&](QPrinter *target) { PagesUi::paintWeek(*target, monday, notes); });
    preview.resize(1400, 950);
    preview.show();
    // Assumes the dialog holds a QPrintPreviewWidget; the view is set to all pages and fitted to
    // the window before the picture is taken.
    auto *widget = preview.findChild<QPrintPreviewWidget *>();
    widget->setViewMode(QPrintPreviewWidget::AllPagesView);
    widget->fitInView();
    // The 1.5 s wait lets the preview render its pages first. The two dialogs live only inside
    // this lambda, and processEvents() lets each one lay out before its grab.
    QTimer::singleShot(1500, [&] {
        preview.grab().save(out.filePath(QStringLiteral("preview.png")));
        preview.close();
        PagesUi::PdfDialog pdf(QDate(2026, 12, 9));
        pdf.show();
        QApplication::processEvents();
        pdf.grab().save(out.filePath(QStringLiteral("pdfdialog.png")));
        PagesUi::ExportAllDialog all;
        all.folderEdit->setText(QStringLiteral("/home/user/文档/记事导出"));
        all.show();
        QApplication::processEvents();
        all.grab().save(out.filePath(QStringLiteral("exportdialog.png")));
        // Quitting makes exec() return, which ends the program.
        QApplication::quit();
    });
    return app.exec();
}
