#include "archive/ThumbnailMaker.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

// Exported by name: the library finds it with dlsym (kThumbnailMakerEntry).
extern "C" __attribute__((visibility("default"))) bool TessalyMakeThumbnail1(
    const char* path, int maxWidth, int maxHeight, TThumbnailSink sink, void* context) {
    // A picture that cannot be read shows "no preview"; the decoder need not say why on the
    // terminal, once per broken picture.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*.warning=false"));
        return true;
    }();
    (void)quiet;
    QImageReader reader(QString::fromUtf8(path));
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > maxWidth || full.height() > maxHeight))
        reader.setScaledSize(full.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return false;
    if (image.width() > maxWidth || image.height() > maxHeight)
        image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: put the picture on white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const double a = c.alphaF();
                flat.setPixelColor(x, y,
                                   QColor::fromRgbF(static_cast<float>(c.redF() * a + (1 - a)),
                                                    static_cast<float>(c.greenF() * a + (1 - a)),
                                                    static_cast<float>(c.blueF() * a + (1 - a))));
            }
        }
        image = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 82)) return false;
    sink(context, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
