// The note store writes six boxes on every keystroke, so write() is on the typing path.

#include "benchmain.h"
#include "rtfcodec.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace
{

// A note of about `textBytes` bytes of UTF-8 text: Chinese lines with marks, times, Latin
// words, and a change of bold, colour, font or size every few words.
void fillNote(QTextDocument &doc, qsizetype textBytes)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    doc.setDefaultFont(font);
    const QStringList words{QStringLiteral("今天上午"),   QStringLiteral("√ 完成报告"),
                            QStringLiteral(" 09:05 "),    QStringLiteral("× 取消会议"),
                            QStringLiteral("█"),          QStringLiteral("Project review"),
                            QStringLiteral("，联系客户"), QStringLiteral("下周三前提交。")};
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    QTextCharFormat hei;
    hei.setFontFamilies({QStringLiteral("黑体")});
    hei.setFontPointSize(14);
    // Six formats cycle against eight words, so a word meets a different format from one round to
    // the next; the pattern only repeats every 24 words.
    const QTextCharFormat formats[] = {plain, bold, plain, red, plain, hei};
    QTextCursor cursor(&doc);
    qsizetype bytes = 0;
    for (int i = 0; bytes < textBytes; ++i) {
        const QString &w = words[i % words.size()];
        cursor.insertText(w, formats[i % std::size(formats)]);
        bytes += w.toUtf8().size();
        // A paragraph break after every twelfth word, counted as one byte toward textBytes, like
        // the "\n" it becomes in plain text.
        if (i % 12 == 11) {
            cursor.insertBlock();
            ++bytes;
        }
    }
}

void BM_RtfWrite(benchmark::State &state)
{
    QTextDocument doc;
    fillNote(doc, state.range(0));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray rtf = Rtf::write(doc);
        size = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    // The size of the last write, the same each time since the document does not change inside the
    // loop.
    state.counters["rtf_bytes"] = double(size);
}

void BM_RtfRead(benchmark::State &state)
{
    QTextDocument source;
    fillNote(source, state.range(0));
    const QByteArray rtf = Rtf::write(source);
    QTextDocument doc;
    // The target gets the source's default font, so the read starts from the same defaults the
    // write assumed.
    doc.setDefaultFont(source.defaultFont());
    for (auto _ : state)
        benchmark::DoNotOptimize(Rtf::read(rtf, doc));
    state.counters["rtf_bytes"] = double(rtf.size());
}

} // namespace

// 2 KB and 50 KB of text, a short note and a long one, the same sizes for writing and reading.
BENCHMARK(BM_RtfWrite)->Arg(2 * 1024)->Arg(50 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RtfRead)->Arg(2 * 1024)->Arg(50 * 1024)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
