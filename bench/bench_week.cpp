// The week's six notes handed to the boxes of a window not yet shown, as at the start, until
// the window is shown: each note about 2 KB of text, as the start benchmark writes them. The
// box's own hand-over against the text edit's plain one, which lays a note out at a default
// width, again at the box's, and again beside the scroll bar at the show.

#include "notebox.h"
#include "rtfcodec.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{

const QStringList kLines{QStringLiteral("上午九点项目例会，讨论本周进度"),
                         QStringLiteral("给客户打电话确认订单和交货时间"),
                         QStringLiteral("下午去银行办理业务，顺便交水电费"),
                         QStringLiteral("晚上和家人吃饭，记得买水果"),
                         QStringLiteral("复习英语单词 Weekly report"),
                         QStringLiteral("整理项目文档，准备下周的演示材料"),
                         QStringLiteral("检查服务器日志 deploy v2.3"),
                         QStringLiteral("阅读两章新书，写读书笔记")};

QByteArray note(int seed)
{
    QString text;
    for (int i = seed; text.toUtf8().size() < 2048; i = (i * 5 + 3) % kLines.size())
        text += kLines[i] + QLatin1Char('\n');
    QTextDocument doc;
    doc.setPlainText(text);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
