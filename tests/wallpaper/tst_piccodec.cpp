/*
 * Tests the picture codecs and the conversion to BMP with Qt Test. JPEG encoding is checked byte
 * by byte against the standard tables scaled for quality 90. JPEG and GIF decoding are run on
 * built inputs and on damaged ones, and the BMP writer and reader on a round trip. All inputs come
 * from the helpers in the anonymous namespace, so no test depends on files shipped with the tests.
 * init calls Modules::provide with the codecs module before each test. The FIFO tests pass their
 * work to returnsWithoutBlocking to show that neither a reader nor a writer waits on a pipe.
 */
#include "bmpfile.h"
#include "codecsmodule.h"
#include "fifoguard.h"
#include "gifcodec.h"
#include "jpegcodec.h"
#include "modules.h"
#include "picconvert.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gif_lib.h>

namespace
{

// Each pixel is computed from its coordinates, so neighbouring pixels differ and every call gives
// the same image; round trips compare against a fresh call. For example, pixel (10, 3) gets red
// 70, green 15 and blue 39, and the & 255 wraps x = 37 to red 3.
QImage pattern(int w, int h)
{
    // An opaque 32-bit format, so alpha is always 255.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return image;
}

// JPEG markers in file order, with each segment's payload.
QList<QPair<int, QByteArray>> jpegSegments(const QByteArray &jpeg)
{
    QList<QPair<int, QByteArray>> out;
    // Starts after the two-byte start-of-image marker. Each segment is FF, the marker byte, then a
    // big-endian length that counts itself but not the marker. That is why the payload is length -
    // 2 bytes at i + 4 and the step is 2 + length. For example, FF DB 00 43 at i = 2 gives a
    // 65-byte payload and moves i to 71.
    qsizetype i = 2;
    // Stops once fewer than four bytes remain or the next byte is not FF, so a damaged header ends
    // the list early instead of reading past it.
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const int marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        out.append({marker, jpeg.mid(i + 4, length - 2)});
        if (marker == 0xDA) break; // entropy-coded data follows
        i += 2 + length;
    }
    return out;
}

// Tables of the JPEG standard (Annex K), in natural order, and the scaling that quality q
// applies to them in baseline form.
constexpr int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// kZigzag[i] is the natural-order index of the i-th coefficient in zigzag order, the order in
// which a DQT segment stores its 64 entries.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Applies the quality scaling as a percentage: 5000 / quality below 50, otherwise 200 - 2 *
// quality. Each entry is rounded, clamped to 1..255 and stored in zigzag order. Quality must be at
// least 1 because it is a divisor. For q = 90 the scale is 20, so the luma entry 16 becomes (320 +
// 50) / 100 = 3.
QByteArray scaledTable(const int (&base)[64], int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QByteArray zigzag(64, '\0');
    for (int i = 0; i < 64; ++i)
        zigzag[i] = char(qBound(1, (base[kZigzag[i]] * scale + 50) / 100, 255));
    return zigzag;
}

// A GIF written with giflib: canvas 10 x 8, first frame 4 x 3 at (3, 2) with palette index 2
// transparent, then a second full-canvas frame that must not show.
QByteArray makeGif(bool interlaced)
{
    // The GIF file lives in a temporary directory that is removed when dir goes out of scope,
    // which happens after readAll.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.gif"));
    int error = 0;
    // The false argument tells giflib not to test whether the file already exists.
    GifFileType *gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    // On failure the caller gets empty bytes, which a decoder then sees as empty input.
    if (!gif) return {};
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    // The canvas is 10 x 8 with colour resolution 2, background index 3 and the four-colour global
    // map.
    EGifPutScreenDesc(gif, 10, 8, 2, 3, map);
    // The graphic control block: flag bit 0x01 marks a transparent index, the delay is zero, and
    // the last byte makes index 2 transparent.
    GifByteType gce[4] = {0x01, 0, 0, 2};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    // The first frame is placed at left 3, top 2 and is 4 wide and 3 high, without its own colour
    // map.
    EGifPutImageDesc(gif, 3, 2, 4, 3, interlaced, nullptr);
    // Rows in file order; for an interlaced frame of 3 rows the order is rows 0, 2, 1.
    GifPixelType rows[3][4] = {{0, 1, 2, 3}, {1, 1, 1, 1}, {3, 2, 1, 0}};
    const int order[3] = {0, interlaced ? 2 : 1, interlaced ? 1 : 2};
    for (int r : order)
        EGifPutLine(gif, rows[r], 4);
    // The second frame covers the whole canvas with index 0, which is red. A decoder that
    // composited it would turn the white pixels expected by gifFirstFrameAtItsPlace red.
    EGifPutImageDesc(gif, 0, 0, 10, 8, false, nullptr);
    GifPixelType line[10] = {};
    for (int r = 0; r < 8; ++r)
        EGifPutLine(gif, line, 10);
    // Closing writes the trailer, so the file must be closed before it is read back.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Returns true only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TstPicCodec : public QObject
{
    Q_OBJECT
private slots:
    void init() { Modules::provide("kqcodecs", kq_codecs_module()); }
    void jpegIsBaselineWithQuality90Tables()
    {
        // The image is 64 x 48, so height and width differ and swapped fields in the frame header
        // would be caught.
        const QByteArray jpeg = JpegCodec::encode(pattern(64, 48), 90);
        QVERIFY(!jpeg.isEmpty());
        QList<QByteArray> tables;
        bool baseline = false;
        for (const auto &[marker, payload] : jpegSegments(jpeg)) {
            // A progressive frame (marker C2) fails at once. The test needs a baseline frame
            // (marker C0).
            QVERIFY2(marker != 0xC2, "progressive frame");
            if (marker == 0xC0) {
                baseline = true;
                // The SOF0 payload holds precision at byte 0, height at 1, width at 3 and the
                // component count at 5.
                QCOMPARE(int(uchar(payload[5])), 3); // colour: three components
                QCOMPARE(qFromBigEndian<quint16>(payload.constData() + 1), quint16(48));
                QCOMPARE(qFromBigEndian<quint16>(payload.constData() + 3), quint16(64));
            }
            if (marker == 0xDB) {
                // A DQT segment may hold several 65-byte tables. Each has a byte whose high nibble
                // is the precision, then 64 entries. Tables are collected in order across all DQT
                // segments.
                for (qsizetype i = 0; i + 65 <= payload.size(); i += 65) {
                    QCOMPARE(int(uchar(payload[i])) >> 4, 0); // 8-bit precision entries
                    tables << payload.mid(i + 1, 64);
                }
            }
        }
        QVERIFY(baseline);
        // Exactly two tables must appear, luma first and chroma second, each equal to the
        // quality-90 scaling.
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables[0], scaledTable(kLuma, 90));
        QCOMPARE(tables[1], scaledTable(kChroma, 90));
    }

    void jpegRoundTripAtFullSize()
    {
        // A flat colour keeps compression loss small, so one centre pixel within 2 per channel is
        // enough to check.
        QImage flat(300, 200, QImage::Format_RGB32);
        flat.fill(qRgb(40, 120, 200));
        const JpegCodec::Decoded d = JpegCodec::decode(JpegCodec::encode(flat, 90));
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.image.size(), QSize(300, 200));
        QCOMPARE(d.image.format(), QImage::Format_RGB32);
        const QRgb px = d.image.pixel(150, 100);
        QVERIFY(qAbs(qRed(px) - 40) <= 2 && qAbs(qGreen(px) - 120) <= 2 &&
                qAbs(qBlue(px) - 200) <= 2);
        QCOMPARE(qAlpha(px), 255);
    }

    void jpegGreyscaleComesOutInColourFormat()
    {
        QImage grey(16, 16, QImage::Format_Grayscale8);
        grey.fill(90);
        // Qt's own image writer makes the greyscale input. If no JPEG plugin is present it writes
        // nothing and the test is skipped.
        const QByteArray jpeg = [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            grey.save(&buffer, "JPG");
            return bytes;
        }();
        if (jpeg.isEmpty()) QSKIP("no JPEG writer plugin to make a greyscale file");
        const JpegCodec::Decoded d = JpegCodec::decode(jpeg);
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QVERIFY(qAbs(qRed(d.image.pixel(8, 8)) - 90) <= 2);
        // Red equal to blue shows that the single grey channel was spread to all three colour
        // channels.
        QCOMPARE(qRed(d.image.pixel(8, 8)), qBlue(d.image.pixel(8, 8)));
    }

    void corruptJpegFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // A valid encoding from which each damaged row below is cut or altered.
        const QByteArray good = JpegCodec::encode(pattern(64, 64), 90);
        // An empty reason means any error is accepted, because every string contains the empty
        // string.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("not a jpeg") << QByteArray("GIF89a this is not a jpeg at all") << QString();
        QTest::newRow("header only") << good.left(300) << QString();
        QTest::newRow("truncated data") << good.left(good.size() * 2 / 3) << QString();
        QByteArray huge = good;
        for (auto &[marker, payload] : jpegSegments(good)) {
            if (marker != 0xC0) continue;
            // indexOf finds where this payload starts in the file. The + 1 skips the precision
            // byte.
            const qsizetype at = good.indexOf(payload) + 1; // height, then width
            // The copy now claims 20000 rows by 6000 columns, 120 million pixels, while its data
            // stays small, so the refusal must come from the declared size and name "too large".
            qToBigEndian<quint16>(20000, huge.data() + at);
            qToBigEndian<quint16>(6000, huge.data() + at + 2);
        }
        QTest::newRow("120 megapixels") << huge << "too large";
        QByteArray garbled = good;
        // Every seventh byte from the middle onward becomes FF. The last two bytes are left
        // untouched, so the end marker survives and the damage lies inside the scan.
        for (qsizetype i = garbled.size() / 2; i < garbled.size() - 2; i += 7)
            garbled[i] = char(0xFF);
        QTest::newRow("garbled scan") << garbled << QString();
    }
    void corruptJpegFails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const JpegCodec::Decoded d = JpegCodec::decode(bytes);
        // Every failure must give a null image together with a message containing the row's
        // reason.
        QVERIFY(d.image.isNull());
        QVERIFY(!d.error.isEmpty());
        QVERIFY2(d.error.contains(reason), qPrintable(d.error));
    }

    void gifFirstFrameAtItsPlace_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::newRow("progressive rows") << false;
        QTest::newRow("interlaced") << true;
    }
    void gifFirstFrameAtItsPlace()
    {
        QFETCH(bool, interlaced);
        const GifCodec::Decoded d = GifCodec::decodeFirstFrame(makeGif(interlaced));
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        // The result has the canvas size, not the 4 x 3 size of the first frame.
        QCOMPARE(d.image.size(), QSize(10, 8));
        const QRgb white = qRgb(255, 255, 255);
        // Pixels outside the frame are white rather than background index 3, which would be (10,
        // 20, 30).
        QCOMPARE(d.image.pixel(0, 0), white); // outside the frame
        QCOMPARE(d.image.pixel(9, 7), white);
        // Frame row 0 holds indices 0, 1, 2, 3 at x 3..6, y 2: red, green, transparent (so white),
        // then (10, 20, 30).
        QCOMPARE(d.image.pixel(3, 2), qRgb(255, 0, 0));
        QCOMPARE(d.image.pixel(4, 2), qRgb(0, 255, 0));
        QCOMPARE(d.image.pixel(5, 2), white); // transparent index
        QCOMPARE(d.image.pixel(6, 2), qRgb(10, 20, 30));
        // Row 1 is all index 1 at y 3. Row 2 holds 3, 2, 1, 0 at y 4, so x 6 is red and x 4 is
        // transparent. These checks pass for the interlaced row only if rows come back as 0, 1, 2.
        QCOMPARE(d.image.pixel(3, 3), qRgb(0, 255, 0));
        QCOMPARE(d.image.pixel(6, 4), qRgb(255, 0, 0));
        QCOMPARE(d.image.pixel(4, 4), white);
    }

    void corruptGifFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = makeGif(false);
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("signature only") << QByteArray("GIF89a") << QString();
        // Keeps the first ',' byte, the image separator, and the 13 bytes after it: the frame
        // descriptor and little of its data.
        QTest::newRow("truncated frame") << good.left(good.indexOf(',') + 14) << QString();
        QByteArray huge = good;
        // The logical screen width is stored little-endian at byte 6 and the height at byte 8.
        // 65535 x 65535 is about 4.3 billion pixels.
        qToLittleEndian<quint16>(65535, huge.data() + 6);
        qToLittleEndian<quint16>(65535, huge.data() + 8);
        QTest::newRow("4 gigapixel canvas") << huge << "too large";
        QByteArray noTable = good;
        // Bit 7 of the packed byte at offset 10 is the global colour table flag.
        noTable[10] = char(uchar(noTable[10]) & 0x7F); // no global table, frame has none
        // Removes the global table that follows the 13-byte header: four colours of three bytes
        // each.
        noTable.remove(13, 12);
        QTest::newRow("no colour table") << noTable << "colour table";
    }
    void corruptGifFails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const GifCodec::Decoded d = GifCodec::decodeFirstFrame(bytes);
        QVERIFY(d.image.isNull());
        QVERIFY(!d.error.isEmpty());
        QVERIFY2(d.error.contains(reason), qPrintable(d.error));
    }

    void bmpWriterDepths_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("24") << 24;
        QTest::newRow("32") << 32;
    }
    void bmpWriterDepths()
    {
        QFETCH(int, bits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        const QImage src = pattern(13, 7); // odd width: row padding
        // Each row writes the same image at its depth and must read back equal, so the 32-bit form
        // must not change colours.
        QVERIFY(BmpFile::write(src, path, bits));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Offset 28 is the bits-per-pixel field: 14 bytes of file header plus 14 into the info
        // header.
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(bits));
        const std::optional<QImage> back = BmpFile::read(path);
        QVERIFY(back);
        QCOMPARE(*back, src);
    }

    void bmpOver100MegapixelsIsRefused()
    {
        // A run-length bitmap of a few bytes that claims 20000 x 6000 pixels.
        QByteArray bmp(14 + 40 + 4, '\0');
        // The buffer holds 58 bytes: a 14-byte file header, a 40-byte info header and one 4-byte
        // palette entry.
        char *p = bmp.data();
        p[0] = 'B';
        p[1] = 'M';
        // The file size counts the two bytes appended below.
        qToLittleEndian<quint32>(quint32(bmp.size() + 2), p + 2);
        // The pixel data starts right after the palette entry, at offset 58.
        qToLittleEndian<quint32>(14 + 40 + 4, p + 10);
        qToLittleEndian<quint32>(40, p + 14);
        qToLittleEndian<qint32>(20000, p + 18);
        qToLittleEndian<qint32>(6000, p + 22);
        qToLittleEndian<quint16>(1, p + 26);
        qToLittleEndian<quint16>(8, p + 28);
        qToLittleEndian<quint32>(1, p + 30); // BI_RLE8
        // The image size field is 2, the length of the run-length stream.
        qToLittleEndian<quint32>(2, p + 34);
        // Offset 46 is the count of colours used.
        qToLittleEndian<quint32>(1, p + 46); // one palette entry
        bmp.append("\x00\x01", 2);           // end of bitmap
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.bmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bmp);
        file.close();
        QString error;
        QVERIFY(!BmpFile::read(path, &error));
        // The file is only a few bytes long, so the refusal has to come from the declared 20000 x
        // 6000 size, with this message.
        QVERIFY2(error.contains(QStringLiteral("太大")), qPrintable(error));
    }

    void picToBmpByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: not handled
        QTest::newRow("bmp unchanged") << "A.BMP"
                                       << "A.BMP";
        QTest::newRow("jpeg any case") << "Photo.JPEG"
                                       << "Photo.bmp";
        QTest::newRow("jpg") << "b.jpg"
                             << "b.bmp";
        QTest::newRow("gif") << "c.Gif"
                             << "c.bmp";
        QTest::newRow("png not handled") << "d.png" << QString();
        QTest::newRow("ico not handled") << "e.ico" << QString();
    }
    void picToBmpByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QString lower = name.toLower();
        // Each name gets content valid for its extension. Other names get arbitrary bytes, and for
        // them success with an empty bmpPath is expected.
        if (lower.endsWith(u"gif"))
            QVERIFY(writeFile(path, makeGif(false)));
        else if (lower.endsWith(u"jpeg") || lower.endsWith(u"jpg"))
            QVERIFY(writeFile(path, JpegCodec::encode(pattern(20, 10), 90)));
        else if (lower.endsWith(u"bmp"))
            QVERIFY(BmpFile::write(pattern(20, 10), path, 24));
        else
            QVERIFY(writeFile(path, "whatever"));
        const PicResult r = PicToBmp(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A converted picture gets a BMP beside it with the extension changed to .bmp. A file
        // already named .BMP keeps its own path.
        QCOMPARE(r.bmpPath, expected.isEmpty() ? QString() : dir.filePath(expected));
        if (!expected.isEmpty()) QVERIFY(BmpFile::read(r.bmpPath));
    }

    void unreadablePictureFailsWithoutBmp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpg") << "bad.jpg";
        QTest::newRow("gif") << "bad.gif";
        QTest::newRow("missing") << "missing.jpg";
    }
    void unreadablePictureFailsWithoutBmp()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        if (!name.startsWith(u"missing"))
            QVERIFY(writeFile(dir.filePath(name), "\xFF\xD8\xFF garbage"));
        const PicResult r = PicToBmp(dir.filePath(name));
        QVERIFY(!r.ok());
        QVERIFY(r.bmpPath.isEmpty());
        // A failed conversion must leave no BMP behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad.bmp"))));
    }

    // Without the codecs module a JPEG or GIF is refused with the reason, and BMP pictures still
    // need nothing of it.
    void withoutTheCodecsModule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("converted");
        QTest::newRow("jpg") << "photo.jpg" << false;
        QTest::newRow("gif") << "anim.gif" << false;
        QTest::newRow("bmp") << "plain.bmp" << true;
    }
    void withoutTheCodecsModule()
    {
        QFETCH(QString, name);
        QFETCH(bool, converted);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name.endsWith(u"jpg")) QVERIFY(writeFile(path, JpegCodec::encode(pattern(8, 8), 90)));
        if (name.endsWith(u"gif")) QVERIFY(writeFile(path, makeGif(false)));
        if (name.endsWith(u"bmp")) QVERIFY(BmpFile::write(pattern(8, 8), path, 24));
        QTemporaryDir noModules;
        // The module folder points at an empty directory during the conversion. It is set back to
        // an empty string before any check, because a failed QCOMPARE returns early.
        Modules::setFolder(noModules.path());
        const PicResult r = PicToBmp(path);
        Modules::setFolder(QString());
        QCOMPARE(r.ok(), converted);
        if (!converted) {
            QVERIFY2(r.error.startsWith(u"图片解码模块不可用："_qs), qPrintable(r.error));
            QVERIFY(r.bmpPath.isEmpty());
            // The folder holds only the source file, so a refused conversion wrote nothing.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        }
    }

    // A FIFO named like a picture: every reader refuses it at once instead of waiting for a
    // writer.
    void fifoPictureIsRefusedWithoutBlocking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp read") << "A1.bmp";
        QTest::newRow("jpg convert") << "photo.jpg";
        QTest::newRow("gif convert") << "anim.gif";
    }
    void fifoPictureIsRefusedWithoutBlocking()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(name);
        // A FIFO with a picture's name. Opening it for reading would wait for a writer.
        QVERIFY(makeFifo(fifo));
        bool refused = false;
        QString error;
        QVERIFY(returnsWithoutBlocking(fifo, [&] {
            if (name.endsWith(u".bmp")) {
                refused = !BmpFile::read(fifo, &error).has_value();
            } else {
                const PicResult r = PicToBmp(fifo);
                refused = !r.ok();
                error = r.error;
            }
        }));
        QVERIFY(refused);
        // The refusal message must name the file.
        QVERIFY2(error.contains(name), qPrintable(error));
    }

    void writeReplacesLeftoverPartFifo()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Mix.bmp"));
        // A FIFO left at the target's .part name. The write has to get past it and still produce a
        // readable bitmap.
        QVERIFY(makeFifo(target + QStringLiteral(".part")));
        bool written = false;
        QVERIFY(returnsWithoutBlocking(target + QStringLiteral(".part"), [&] {
            written = BmpFile::write(pattern(4, 3), target, 24);
        }));
        QVERIFY(written);
        QCOMPARE(BmpFile::read(target).value(), pattern(4, 3));
    }
};

QTEST_APPLESS_MAIN(TstPicCodec)
#include "tst_piccodec.moc"
