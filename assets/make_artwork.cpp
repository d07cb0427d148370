// Draws the program's artwork: the 32 x 32, 16-colour window icon, the
// desktop's icons (hicolor, every size drawn at that size, and a scalable SVG
// of the same shapes) and the maker's logo at 170 x 50 (24-bit) and at twice
// that for screens scaled to 200 %. Run it from the build tree:
//   cmake --build build --target make_artwork && build/assets/make_artwork assets
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <vector>

namespace {

// The black keys must come after the white ones, which they partly cover. With 5 keys in 29 pixels
// the pitch is 5.8: each white key is 4.8 wide, and the 1 left over lets the background show as a
// gap.
void drawKeys(QPainter& p, QRect area, int whiteKeys)
{
    const double w = double(area.width()) / whiteKeys;
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < whiteKeys; ++i)
        p.fillRect(QRectF(area.left() + i * w, area.top(), w - 1, area.height()), Qt::white);
    // Entry i tells whether a black key follows white key i, counted from C: none after E (2) or B
    // (6).
    const bool black[7] = {true, true, false, true, true, true, false};
    // Stops one key short, so no black key hangs over the right edge; 5 white keys get black ones
    // after 0, 1 and 3.
    for (int i = 0; i + 1 < whiteKeys; ++i) {
        if (!black[i % 7])
            continue;
        // Starts 0.3 of a pitch before the next white key and is 0.6 wide, so it straddles the
        // boundary evenly.
        p.fillRect(QRectF(area.left() + (i + 1) * w - w * 0.3, area.top(), w * 0.6,
                          area.height() * 0.6),
                   Qt::black);
    }
}

// The desktop icon as shapes on a 32-unit square, so that each size is drawn
// at its own resolution and the SVG says the same.
struct Shape {
    QRectF rect;
    QColor colour;
    double radius = 0;
};

// The order is the paint order: later shapes cover earlier ones, in the bitmap and the SVG alike.
std::vector<Shape> iconShapes()
{
    std::vector<Shape> shapes;
    shapes.push_back({QRectF(0, 0, 32, 32), QColor(0, 0, 255), 4});
    shapes.push_back({QRectF(2, 2, 28, 6), QColor(0, 0, 128), 1});
    shapes.push_back({QRectF(4, 4.5, 24, 1.2), QColor(0, 255, 0)});
    const double w = 28.0 / 5;
    for (int i = 0; i < 5; ++i)
        shapes.push_back({QRectF(2 + i * w, 10, w - 0.8, 20), Qt::white, 0.6});
    const bool black[4] = {true, true, false, true};
    // The extra 0.4 is half the 0.8 gap between white keys. The first black key runs from 5.52 to
    // 8.88, centred on 7.2, the middle of the gap from 6.8 to 7.6.
    for (int i = 0; i < 4; ++i)
        if (black[i])
            shapes.push_back({QRectF(2 + (i + 1) * w - w * 0.3 - 0.4, 10, w * 0.6, 12), Qt::black, 0.4});
    return shapes;
}

QImage makeDesktopIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded background are
    // never painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // Without this the default pen would outline each shape.
    p.setPen(Qt::NoPen);
    for (const Shape& s : iconShapes()) {
        p.setBrush(s.colour);
        p.drawRoundedRect(s.rect, s.radius, s.radius);
    }
    return image;
}

QByteArray makeDesktopIconSvg()
{
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                     "viewBox=\"0 0 32 32\">\n";
    for (const Shape& s : iconShapes()) {
        // With no ry given, SVG takes it equal to rx, which matches the equal radii in
        // makeDesktopIcon.
        svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                   .arg(s.rect.x()).arg(s.rect.y()).arg(s.rect.width()).arg(s.rect.height())
                   .arg(s.radius).arg(s.colour.name())
                   .toUtf8();
    }
    svg += "</svg>\n";
    return svg;
}

bool saveText(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed open or short write leaves an
    // earlier file as it was.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QImage makeIcon()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter p(&image);
    p.fillRect(QRect(2, 2, 28, 6), QColor(0, 0, 128));
    p.setPen(QColor(0, 255, 0));
    p.drawLine(4, 5, 27, 5);
    // The last white key ends at x = 30, level with the right end of the bar above.
    drawKeys(p, QRect(2, 10, 29, 20), 5);
    p.end();
    // The classic 16-colour palette.
    QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // Each colour drawn is in the palette and nothing is antialiased, so the conversion changes no
    // colour.
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QImage makeLogo(int scale)
{
    QImage image(170 * scale, 50 * scale, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on all coordinates are in the 170 x 50 layout, whatever the scale; the gradients
    // and pen widths grow with it.
    p.scale(scale, scale);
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
    // The point is the left end of the baseline. As a path the word can take a gradient fill and
    // then an outline over its edge.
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
    // Qt needs the application object before it can work with fonts, which makeLogo does.
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // The first failure skips all later output and makes the exit code 1; files already saved
    // stay. Saving creates no directory, so the output directory must exist.
    bool ok = makeIcon().save(out.filePath(QStringLiteral("icon.png")))
              && makeLogo(1).save(out.filePath(QStringLiteral("logo.bmp")), "BMP")
              && makeLogo(2).save(out.filePath(QStringLiteral("logo@2x.png")));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg call fills both markers: 48 gives icons/48x48.
        const QString dir = QStringLiteral("icons/%1x%1").arg(size);
        ok = ok && out.mkpath(dir)
             && makeDesktopIcon(size).save(out.filePath(dir + QStringLiteral("/tonmira.png")));
    }
    ok = ok && out.mkpath(QStringLiteral("icons/scalable"))
         && saveText(out.filePath(QStringLiteral("icons/scalable/tonmira.svg")), makeDesktopIconSvg());
    return ok ? 0 : 1;
}
