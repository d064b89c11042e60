// The wallpaper apply with a 3840 x 2160 background first added as a JPEG: capture of a week
// panel, blend, Mix.bmp, the JPEG round trip and the final Mix.bmp. The desktop's own reaction
// is left out (the services take every picture).
#include "bmpfile.h"
#include "codecsmodule.h"
#include "contentpicture.h"
#include "deskbgsetfrm.h"
#include "fakeservices.h"
#include "jpegcodec.h"
#include "mixpicfrm.h"
#include "modules.h"
#include "picconvert.h"
#include "programfolder.h"
#include "textfile.h"
#include "wallpaperflow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>

namespace
{

// State shared by every benchmark of the program, made once by setup() and freed in main.
struct Setup {
    QTemporaryDir dir;
    QString pictures;
    std::unique_ptr<QWidget> panel;
    // Read back from the BMP that JpgToBmp wrote, so it carries the JPEG's losses.
    QImage background; // the 4K picture as decoded from its JPEG
};

// A photo-like picture: smooth gradients with fine texture, so the JPEG has real work to do.
QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double t = std::sin(x * 0.013) * std::cos(y * 0.011);
            // The xor of two unsigned products keeps its top four bits: a grain of 0 to 15. With t
            // in [-1, 1] the channels stay in 30..165, 90..185 and 160..235.
            const int grain = ((x * 2654435761u) ^ (y * 40503u)) >> 28;
            row[x] = qRgb(int(90 + 60 * t) + grain, int(130 + 40 * t) + grain,
                          int(190 - 30 * t) + grain);
        }
    }
    return image;
}

// Made at the first use and ended in main while the application still exists: the widgets
// need it to go, and the temporary folder must be removed before the program ends.
std::unique_ptr<Setup> &setupSlot()
{
    static std::unique_ptr<Setup> slot;
    return slot;
}

Setup &setup()
{
    std::unique_ptr<Setup> &slot = setupSlot();
    // Built on the first call only; every benchmark calls setup(), so whichever runs first pays
    // for it, outside its timed loop.
    if (!slot) {
        slot = std::make_unique<Setup>();
        Setup &s = *slot;
        // The program folder points into the temporary folder, so Data\BGPicList.ini and
        // source/DeskTopBG resolve there.
        ProgramFolder::setRoot(s.dir.path());
        QDir(s.dir.path()).mkpath(QStringLiteral("Data"));
        QDir(s.dir.path()).mkpath(QStringLiteral("source/DeskTopBG"));
        s.pictures = s.dir.path() + QStringLiteral("/source/DeskTopBG/");
        QFile jpg(s.pictures + QStringLiteral("Big.jpg"));
        jpg.open(QIODevice::WriteOnly);
        // The 4K photo is encoded at quality 90.
        jpg.write(JpegCodec::encode(photo(3840, 2160), 90));
        jpg.close();
        JpgToBmp(jpg.fileName()); // as the picture window adds it
        s.background = *BmpFile::read(s.pictures + QStringLiteral("Big.bmp"));
        TextFile::writeLines(ProgramFolder::path(QStringLiteral("Data\\BGPicList.ini")),
                             {QStringLiteral("Big.bmp"), QStringLiteral("Big.bmp")});

        s.panel = std::make_unique<QWidget>();
        s.panel->resize(594, 445);
        s.panel->setAutoFillBackground(true);
        auto *grid = new QGridLayout(s.panel.get());
        for (int i = 0; i < 6; ++i) {
            auto *box = new QTextEdit(s.panel.get());
            box->setPlainText(
                QStringLiteral(
                    "周%1：上午 9:00 项目例会\n下午 交周报，整理下周计划。\n晚上 健身一小时")
                    .arg(i + 1));
            grid->addWidget(box, i / 3, i % 3);
        }
        s.panel->show();
    }
    return *slot;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes: 524288 gives 512 MB.
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_FullApply(benchmark::State &state)
{
    setup();
    FakeServices services;
    TWallpaperFlow flow(services);
    // The background list is loaded once, before the timed loop.
    flow.LoadPicBGList(false);
    flow.ShowSetBgInfo = false;
    for (auto _ : state) {
        const TWallpaperFlow::ApplyResult r = flow.applyToDesktop(setup().panel.get());
        if (!r.ok) state.SkipWithError(r.message.toUtf8().constData());
    }
    // Peak resident memory of the whole process, so it includes setup and any benchmark run
    // earlier.
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_FullApply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blend(benchmark::State &state)
{
    // The panel is grabbed once, so only the blend is timed.
    QImage content = setup().panel->grab().toImage();
    QImage background = setup().background.copy();
    for (auto _ : state) {
        const MixResult r = TMixPicFrm::MixPicture(content, background, 30, 50);
        benchmark::DoNotOptimize(r.ok);
    }
}
BENCHMARK(BM_Blend)->Unit(benchmark::kMillisecond);

void BM_Capture(benchmark::State &state)
{
    const QString path = setup().pictures + QStringLiteral("Content.bmp");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveContentPicture(setup().panel.get(), path));
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode4K(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegCodec::encode(setup().background, 90));
}
BENCHMARK(BM_JpegEncode4K)->Unit(benchmark::kMillisecond);

void BM_JpgToBmp4K(benchmark::State &state)
{
    const QString jpg = setup().pictures + QStringLiteral("Big.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(JpgToBmp(jpg));
}
BENCHMARK(BM_JpgToBmp4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bmp32Write4K(benchmark::State &state)
{
    const QString path = setup().pictures + QStringLiteral("Mix.bmp");
    for (auto _ : state)
        benchmark::DoNotOptimize(BmpFile::write(setup().background, path, 32));
}
BENCHMARK(BM_Bmp32Write4K)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // An existing QT_QPA_PLATFORM is kept; only an empty one becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The codecs module is provided before any benchmark runs.
    Modules::provide("kqcodecs", kq_codecs_module());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Setup goes while the QApplication still exists: its widgets need it, and its temporary
    // folder is removed here.
    setupSlot().reset();
    ProgramFolder::setRoot({});
    return 0;
}
