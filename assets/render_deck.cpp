// Renders our SVG artwork at build time:
//   render_deck <source dir> <deck dir> <resource dir> <icon dir> <icon sizes> <compiled icon sizes>
//     deck/vqkNN.svg   -> <deck dir>/vqkNN.jpg (150 x 250) and vqkNN@2x.jpg (300 x 500)
//     deck/back.svg    -> <resource dir>/card-back.pixels and card-back@2x.pixels (the
//                         card back, as raw pixels compiled into the program), and card-back.png
//     org.orvendel.Orvendel.svg -> <icon dir>/<n>x<n>/apps/org.orvendel.Orvendel.png for
//                         each of the icon sizes (a list such as 16;32;64), and
//                         <resource dir>/icon-<n>.pixels for each compiled size
//   render_deck --sheet <source dir> <out.png>
//     a contact sheet of the 22 cards at 1x, in two rows, for the README.
// Any warning of the SVG renderer (an element it does not draw, say) fails the
// run, so that what the build makes is what the sources show.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

#include "oracle/deck.h"
#include "pictures/compiled_picture.h"

namespace {

constexpr QSize kCardSize(150, 250);
constexpr int kJpegQuality = 92;
const QString kIconName = QStringLiteral("org.orvendel.Orvendel");

int warnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++warnings;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The picture drawn on black: a card's rounded corners then blend with the window.
QImage render(const QString& svg, QSize size, QImage::Format format, const QColor& background)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "not a valid SVG file: %s\n", qPrintable(svg));
        ++warnings;
        return {};
    }
    QImage image(size, format);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

// The size and format, then the pixels row after row, as QImage holds them:
// the program makes a QImage over them without decoding anything.
bool saveRaw(const QImage& image, const QString& path)
{
    QFile file(path);
    CompiledPictureHeader header;
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.format = static_cast<std::uint32_t>(image.format());
    const auto size = static_cast<qint64>(image.sizeInBytes());
    if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(image.width()) * 4 ||
        !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(&header), sizeof header) != static_cast<qint64>(sizeof header) ||
        file.write(reinterpret_cast<const char*>(image.constBits()), size) != size) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool save(const QImage& image, const QString& path, const char* format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.isNull() || !image.save(path, format, std::strcmp(format, "JPEG") == 0 ? kJpegQuality : -1)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// deck/vqkNN.svg: the source is named after the picture it makes.
QString cardSource(const QDir& source, int card)
{
    const QFileInfo picture(QString::fromStdString(oracle::pictureFileName(card)));
    return source.filePath(QStringLiteral("deck/%1.svg").arg(picture.completeBaseName()));
}

QList<int> sizesIn(const QString& list)
{
    QList<int> sizes;
    for (const QString& size : list.split(u';', Qt::SkipEmptyParts)) {
        sizes.append(size.toInt());
    }
    return sizes;
}

bool renderAll(const QDir& source, const QDir& deck, const QDir& resources, const QDir& icons,
               const QList<int>& iconSizes, const QList<int>& compiledIconSizes)
{
    bool ok = true;
    for (int k = 1; k <= oracle::kCardCount; ++k) {
        for (int scale : {1, 2}) {
            const QImage card = render(cardSource(source, k), kCardSize * scale, QImage::Format_RGB32, Qt::black);
            ok = save(card, deck.filePath(QString::fromStdString(oracle::pictureFileName(k, scale))), "JPEG") && ok;
        }
    }
    const QString back = source.filePath(QStringLiteral("deck/back.svg"));
    const QImage back1x = render(back, kCardSize, QImage::Format_RGB32, Qt::black);
    ok = save(back1x, resources.filePath(QStringLiteral("card-back.png")), "PNG") && ok;
    ok = saveRaw(back1x, resources.filePath(QStringLiteral("card-back.pixels"))) && ok;
    ok = saveRaw(render(back, kCardSize * 2, QImage::Format_RGB32, Qt::black),
                 resources.filePath(QStringLiteral("card-back@2x.pixels"))) &&
         ok;
    const QString icon = source.filePath(kIconName + QStringLiteral(".svg"));
    const auto iconOf = [&icon](int size) {
        return render(icon, QSize(size, size), QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    };
    for (int size : iconSizes) {
        ok = save(iconOf(size), icons.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(kIconName)), "PNG") &&
             ok;
    }
    for (int size : compiledIconSizes) {
        ok = saveRaw(iconOf(size), resources.filePath(QStringLiteral("icon-%1.pixels").arg(size))) && ok;
    }
    return ok;
}

bool renderSheet(const QDir& source, const QString& out)
{
    constexpr int kColumns = 11;
    constexpr int kGap = 8;
    const int rows = (oracle::kCardCount + kColumns - 1) / kColumns;
    QImage sheet(kColumns * (kCardSize.width() + kGap) + kGap, rows * (kCardSize.height() + kGap) + kGap,
                 QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    for (int k = 1; k <= oracle::kCardCount; ++k) {
        const int column = (k - 1) % kColumns;
        const int row = (k - 1) / kColumns;
        painter.drawImage(QPoint(kGap + column * (kCardSize.width() + kGap), kGap + row * (kCardSize.height() + kGap)),
                          render(cardSource(source, k), kCardSize, QImage::Format_RGB32, Qt::black));
    }
    painter.end();
    return save(sheet, out, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(countWarnings);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = false;
    if (args.size() == 3 && args[0] == QLatin1String("--sheet")) {
        ok = renderSheet(QDir(args[1]), args[2]);
    } else if (args.size() == 6) {
        ok = renderAll(QDir(args[0]), QDir(args[1]), QDir(args[2]), QDir(args[3]), sizesIn(args[4]), sizesIn(args[5]));
    } else {
        std::fprintf(stderr, "usage: render_deck <source dir> <deck dir> <resource dir> <icon dir> <icon sizes> "
                             "<compiled icon sizes>\n"
                             "       render_deck --sheet <source dir> <out.png>\n");
        return 2;
    }
    if (warnings > 0) {
        std::fprintf(stderr, "render_deck: %d warning(s) while rendering\n", warnings);
        return 1;
    }
    return ok ? 0 : 1;
}
