// The week's six notes handed to the boxes of a window not yet shown, as at the start, until
// the window is shown: each note about 2 KB of text, as the start benchmark writes them. The
// box's own hand-over against the text edit's plain one, which lays a note out at a default
// width, again at the box's, and again beside the scroll bar at the show.

#include "benchmain.h"
#include "notebox.h"
#include "rtfcodec.h"
#include "samplenotes.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{

QByteArray note(int seed)
{
    QRandomGenerator random(seed);
    QTextDocument doc;
    doc.setPlainText(sampleNoteText(random, QStringLiteral("\n")));
    return Rtf::write(doc);
}

void showWeek(benchmark::State &state, void (*hand)(TNoteBox *, QTextDocument *))
{
    std::array<QByteArray, 6> notes;
    for (int i = 0; i < 6; ++i)
        notes[i] = note(i);
    for (auto _ : state) {
        // The documents outlive the boxes that show them.
        std::array<std::unique_ptr<QTextDocument>, 6> docs;
        QWidget window;
        window.resize(600, 450);
        for (int i = 0; i < 6; ++i) {
            auto *box = new TNoteBox(&window);
            box->setGeometry((i % 3) * 198, (i / 3) * 225, 196, 190);
            docs[i] = std::make_unique<QTextDocument>();
            docs[i]->setDefaultFont(box->document()->defaultFont());
            Rtf::read(notes[i], *docs[i]);
            hand(box, docs[i].get());
        }
        window.show();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

void BM_WeekToHiddenBoxes_NoteBox(benchmark::State &state)
{
    showWeek(state, [](TNoteBox *box, QTextDocument *doc) { box->showDocument(doc); });
}
BENCHMARK(BM_WeekToHiddenBoxes_NoteBox)->Unit(benchmark::kMillisecond);

void BM_WeekToHiddenBoxes_TextEdit(benchmark::State &state)
{
    showWeek(state, [](TNoteBox *box, QTextDocument *doc) {
        box->setDocument(doc);
        box->setTextCursor(QTextCursor(doc));
    });
}
BENCHMARK(BM_WeekToHiddenBoxes_TextEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
