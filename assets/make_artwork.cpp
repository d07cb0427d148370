// Draws the program's artwork: the 32 x 32, 16-colour window icon and the
// 170 x 50, 24-bit maker's logo. Run it from the build tree:
//   cmake --build build --target make_artwork && build/assets/make_artwork assets
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

void drawKeys(QPainter& p, QRect area, int whiteKeys)
{
    const double w = double(area.width()) / whiteKeys;
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < whiteKeys; ++i)
        p.fillRect(QRectF(area.left() + i * w, area.top(), w - 1, area.height()), Qt::white);
    const bool black[7] = {true, true, false, true, true, true, false};
    for (int i = 0; i + 1 < whiteKeys; ++i) {
        if (!black[i % 7])
            continue;
        p.fillRect(QRectF(area.left() + (i + 1) * w - w * 0.3, area.top(), w * 0.6,
                          area.height() * 0.6),
                   Qt::black);
    }
}

QImage makeIcon()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter p(&image);
    p.fillRect(QRect(2, 2, 28, 6), QColor(0, 0, 128));
    p.setPen(QColor(0, 255, 0));
    p.drawLine(4, 5, 27, 5);
    drawKeys(p, QRect(2, 10, 29, 20), 5);
    p.end();
    // The classic 16-colour palette.
    QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QImage makeLogo()
{
    QImage image(170, 50, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 50);
    sky.setColorAt(0, QColor(10, 20, 90));
    sky.setColorAt(1, QColor(0, 0, 30));
    p.fillRect(image.rect(), sky);
    drawKeys(p, QRect(6, 8, 34, 34), 5);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    font.setItalic(true);
    QPainterPath word;
    word.addText(48, 31, font, QStringLiteral("Velquor"));
    QLinearGradient gold(0, 10, 0, 32);
    gold.setColorAt(0, QColor(255, 240, 170));
    gold.setColorAt(1, QColor(230, 160, 20));
    p.fillPath(word, gold);
    p.setPen(QPen(QColor(80, 40, 0), 0.8));
    p.drawPath(word);

    font.setPixelSize(10);
    font.setBold(false);
    font.setItalic(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(font);
    p.setPen(QColor(0, 255, 0));
    p.drawText(QRect(48, 34, 118, 12), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("MUSIC SOFTWARE"));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const bool ok = makeIcon().save(out.filePath(QStringLiteral("icon.png")))
                    && makeLogo().save(out.filePath(QStringLiteral("logo.bmp")), "BMP");
    return ok ? 0 : 1;
}
