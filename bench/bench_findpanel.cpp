// The find panel on a 20-year notebook (7,305 days), searching one character that about 5,000
// notes hold: from the moment the typing pause is over (the query is sent) to the list drawn
// with its captions, through the panel's own worker, model and view.

#include "benchmain.h"
#include "findnotebook.h"
#include "findpanel.h"
#include "notesdatabase.h"
#include "notesearch.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Made once for both benchmarks, removed in main before the application goes.
std::unique_ptr<FindNotebook> &notebookSlot()
{
    static std::unique_ptr<FindNotebook> slot;
    return slot;
}

const FindNotebook &notebook()
{
    if (!notebookSlot()) notebookSlot() = std::make_unique<FindNotebook>();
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
    return runBenchmarks<QApplication>(argc, argv, {}, [] { notebookSlot().reset(); });
}
