// The find panel on a 20-year notebook (7,305 days), searching one character that about 5,000
// notes hold: from the moment the typing pause is over (the query is sent) to the list drawn
// with its captions, through the panel's own worker, model and view.

#include "findpanel.h"
#include "noteindex.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notesschema.h"
#include "notessql.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

namespace
{

constexpr int kDays = 7305;
const QStringList kPieces{QStringLiteral("上午开会"),       QStringLiteral("整理项目文档"),
                          QStringLiteral("去银行办理业务"), QStringLiteral("晚上和家人吃饭"),
                          QStringLiteral("复习英语单词"),   QStringLiteral("检查服务器日志"),
                          QStringLiteral("Weekly report"),  QStringLiteral("买牛奶面包和水果")};

struct Notebook {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("UserData.db"));
    Notebook()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        execSql(db, "pragma journal_mode = wal");
        for (const TNotesSchema::Step &step : TNotesSchema::parse(TNotesSchema::builtInScript())) {
            execSql(db, step.sql.toUtf8().constData());
            execSql(db, QByteArray("pragma user_version = ") + QByteArray::number(step.version));
        }
        execSql(db, "begin");
        {
            SqlStatement q(db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                               "values (?, ?, ?)");
            QRandomGenerator random(7305);
            for (int d = 0; d < kDays; ++d) {
                QString text;
                // "会" in about 5,000 of the 7,305 notes.
                const bool common = random.bounded(7305) < 5000;
                while (text.size() < 700) {
                    const QString &piece = kPieces[random.bounded(kPieces.size())];
                    if (!common && piece.contains(u'会')) continue;
                    text += piece + (random.bounded(4) == 0 ? QStringLiteral("\r\n")
                                                            : QStringLiteral("，"));
                }
                if (common && !text.contains(u'会')) text += QStringLiteral("开会");
                q.bind(1, QDate(2006, 1, 1).addDays(d).toString(QStringLiteral("yyyyMMdd")))
                    .bindBlob(2, text.toUtf8())
                    .bind(3, text)
                    .run();
            }
        }
        execSql(db, "commit");
        if (TNoteIndex::keptLazily(db)) TNoteIndex(db).catchUp(-1);
        sqlite3_close(db);
    }
};

// Made once for both benchmarks, removed in main before the application goes.
std::unique_ptr<Notebook> &notebookSlot()
{
    static std::unique_ptr<Notebook> slot;
    return slot;
}

const Notebook &notebook()
{
    if (!notebookSlot()) notebookSlot() = std::make_unique<Notebook>();
    return *notebookSlot();
}

// The search alone on the worker's kind of connection: what the panel adds is the difference.
void BM_SearchAlone(benchmark::State &state)
{
    NotesDatabase db;
    if (db.open(notebook().path, NotesDatabase::Mode::ReadOnly)) {
        state.SkipWithError("cannot open the notebook");
        return;
    }
    qsizetype found = 0;
    for (auto _ : state)
        found = TNoteSearch(db).find(QStringLiteral("会")).hits.size();
    state.counters["days_found"] = double(found);
}
BENCHMARK(BM_SearchAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the list made on the window's thread before it had a model: a caption for every day
// found. It now makes those of the rows in view, about ten.
void BM_CaptionsOfEveryDayFound(benchmark::State &state)
{
    for (auto _ : state)
        for (int d = 0; d < 5000; ++d)
            benchmark::DoNotOptimize(TFindPanel::dayCaption(QDate(2006, 1, 1).addDays(d)));
}
BENCHMARK(BM_CaptionsOfEveryDayFound)->Unit(benchmark::kMillisecond);

void BM_FindOneCommonCharacter(benchmark::State &state)
{
    TFindPanel panel([](const QDate &) { return nullptr; });
    panel.resize(311, 441);
    panel.setDatabase(notebook().path);
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("edtFind"));
    auto *list = panel.findChild<QListView *>(QStringLiteral("lstFound"));
    auto *count = panel.findChild<QLabel *>(QStringLiteral("lblFindCount"));
    bool shown = false;
    QObject::connect(&panel, &TFindPanel::resultsShown, [&] { shown = true; });
    field->setText(QStringLiteral("会"));
    const auto search = [&] {
        shown = false;
        panel.open(); // the pause is over: the query goes out now
        while (!shown)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list->viewport()->repaint();
    };
    search(); // the connection opened and the file read once
    for (auto _ : state)
        search();
    state.counters["days_found"] = list->model()->rowCount();
    if (list->model()->rowCount() < 4500) state.SkipWithError(qPrintable(count->text()));
}
BENCHMARK(BM_FindOneCommonCharacter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    notebookSlot().reset();
    return 0;
}
