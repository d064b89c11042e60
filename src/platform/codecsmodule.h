#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture codecs (libkqcodecs.so: libjpeg and giflib), loaded when a JPEG or GIF picture is
// added or the wallpaper is made; the window itself draws BMP pictures only.
struct DecodedPicture {
    QImage image; // Format_RGB32; null on failure
    QString error;
};

class CodecsModule
{
public:
    virtual DecodedPicture decodeJpeg(const QByteArray &data) = 0;
    // The first frame on a white canvas of the GIF's full size.
    virtual DecodedPicture decodeGif(const QByteArray &data) = 0;
    // Empty with a reason in *error on failure.
    virtual QByteArray encodeJpeg(const QImage &image, int quality, QString *error) = 0;

protected:
    ~CodecsModule() = default;
};

// The module, loaded on first use; nullptr with *error set to the user's message when it cannot
// be loaded.
CodecsModule *codecsModule(QString *error = nullptr);

// The entry the module exports.
extern "C" CodecsModule *kq_codecs_module();
