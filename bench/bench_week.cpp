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

// A shown week painted again, as after a scroll or a keystroke: the glyphs are cached, what
// is left is laying the visible lines out for drawing and drawing them.
void BM_WeekRepaint(benchmark::State &state)
{
    std::array<std::unique_ptr<QTextDocument>, 6> docs;
    QWidget window;
    window.resize(600, 450);
    for (int i = 0; i < 6; ++i) {
        auto *box = new TNoteBox(&window);
        box->setGeometry((i % 3) * 198, (i / 3) * 225, 196, 190);
        docs[i] = std::make_unique<QTextDocument>();
        docs[i]->setDefaultFont(box->document()->defaultFont());
        Rtf::read(note(i), *docs[i]);
        box->showDocument(docs[i].get());
    }
    window.show();
    QImage image(window.size(), QImage::Format_RGB32);
    window.render(&image);
    for (auto _ : state) {
        window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WeekRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
