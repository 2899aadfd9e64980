// Build step: draws the tray's mark from its artwork once, at build time,
// into the coverage (alpha) masks the app tints at run time, so the tray
// icon needs no vector drawing in the running app.
//   quillory-render-mark <artwork.svg> <out.cpp> <side> <scale>...
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <artwork.svg> <out.cpp> <side> <scale>...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: cannot read the artwork %s\n", argv[0], argv[1]);
        return 1;
    }
    const int side = std::atoi(argv[3]);
    QByteArray out = "// Made at build time from the tray's artwork by quillory-render-mark.\n"
                     "#include \"app/BrandMarkMasks.h\"\n\nnamespace corvane::brand_mark {\nnamespace {\n";
    QByteArray table;
    for (int i = 4; i < argc; ++i) {
        const int scale = std::atoi(argv[i]);
        const int pixels = side * scale;
        if (side <= 0 || scale <= 0) return 2;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        out += "const unsigned char alpha" + QByteArray::number(scale) + "[] = {";
        for (int y = 0; y < pixels; ++y) {
            out += "\n   ";
            for (int x = 0; x < pixels; ++x) out += ' ' + QByteArray::number(qAlpha(image.pixel(x, y))) + ',';
        }
        out += "\n};\n";
        table += "    {" + QByteArray::number(pixels) + ", " + QByteArray::number(scale) + ", alpha" +
                 QByteArray::number(scale) + "},\n";
    }
    out += "}  // namespace\n\nconst Mask masks[] = {\n" + table + "};\nconst int maskCount = " +
           QByteArray::number(argc - 4) + ";\n\n}  // namespace corvane::brand_mark\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
