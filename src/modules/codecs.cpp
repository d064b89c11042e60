// The codecs module: JPEG and GIF through libjpeg and giflib.

#include "codecsmodule.h"

#include "gifcodec.h"
#include "jpegcodec.h"

namespace
{

class Codecs final : public CodecsModule
{
public:
    DecodedPicture decodeJpeg(const QByteArray &data) override
    {
        JpegCodec::Decoded d = JpegCodec::decode(data);
        return {std::move(d.image), d.error};
    }
    DecodedPicture decodeGif(const QByteArray &data) override
    {
        GifCodec::Decoded d = GifCodec::decodeFirstFrame(data);
        return {std::move(d.image), d.error};
    }
    QByteArray encodeJpeg(const QImage &image, int quality, QString *error) override
    {
        return JpegCodec::encode(image, quality, error);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT CodecsModule *kq_codecs_module()
{
    static Codecs module;
    return &module;
}
