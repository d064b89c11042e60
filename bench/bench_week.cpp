// The week's six notes handed to the boxes of a window not yet shown, as at the start, until
// the window is shown: each note about 2 KB of text, as the start benchmark writes them. The
// box's own hand-over against the text edit's plain one, which lays a note out at a default
// width, again at the box's, and again beside the scroll bar at the show. And the week painted
// again once shown.

#include "benchmain.h"
#include "notebox.h"
#include "rtfcodec.h"
#include "samplenotes.h"

#include <QApplication>
#include <QImage>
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

using Hand = void (*)(TNoteBox *, QTextDocument *);

// A window of six boxes, not yet shown, each handed its note by `hand`.
struct Week {
    Week(const std::array<QByteArray, 6> &notes, Hand hand)
    {
        window.resize(600, 450);
        for (int i = 0; i < 6; ++i) {
            auto *box = new TNoteBox(&window);
            box->setGeometry((i % 3) * 198, (i / 3) * 225, 196, 190);
            docs[i] = std::make_unique<QTextDocument>();
            docs[i]->setDefaultFont(box->document()->defaultFont());
            Rtf::read(notes[i], *docs[i]);
            hand(box, docs[i].get());
        }
    }
    // The documents outlive the boxes that show them.
    std::array<std::unique_ptr<QTextDocument>, 6> docs;
    QWidget window;
};

std::array<QByteArray, 6> notes()
{
    std::array<QByteArray, 6> notes;
    for (int i = 0; i < 6; ++i)
        notes[i] = note(i);
    return notes;
}

void showWeek(benchmark::State &state, Hand hand)
{
    const std::array<QByteArray, 6> week = notes();
    for (auto _ : state) {
        Week shown(week, hand);
        shown.window.show();
        benchmark::DoNotOptimize(shown.window.isVisible());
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

// A shown week painted again, as after a scroll or a keystroke: the glyphs are cached, what
// is left is laying the visible lines out for drawing and drawing them.
void BM_WeekRepaint(benchmark::State &state)
{
    Week week(notes(), [](TNoteBox *box, QTextDocument *doc) { box->showDocument(doc); });
    week.window.show();
    QImage image(week.window.size(), QImage::Format_RGB32);
    week.window.render(&image);
    for (auto _ : state) {
        week.window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WeekRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
