/*
 * Turns a symbol name into a tinted picture by way of a static table, a cached SVG renderer and a
 * cached pixmap. paint() and icon() both go through pixmap(), which asks renderer() for the
 * outline at the wanted stroke and colours the result afterwards. Because the tint comes last, one
 * renderer serves every colour, while the pixmap cache holds one entry per combination of name,
 * size, tint, ratio and stroke. An unknown name ends in a logged error and a transparent pixmap
 * rather than a failure the caller has to handle.
 */
#include "design/SymbolIcons.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

#include "core/Log.h"
#include "design/DesignResources.h"

namespace corvane::symbols {
namespace {

const Log& log() {
    static const Log l("design");
    return l;
}

// The file is given without folder or extension. Several symbols may share one, as "gearshape" and
// "gearshape.fill" both use "settings".
struct Entry {
    const char* symbol;
    const char* file;
    bool filled;  // drawn solid, not as an outline
};

// macOS symbol name -> icon of the bundled set. The one table of icons.
constexpr Entry kTable[] = {
    {"doc.on.doc", "copy", false},
    {"checkmark", "check", false},
    {"xmark", "x", false},
    {"wand.and.stars", "wand-sparkles", false},
    {"sparkles", "sparkles", false},
    {"trash", "trash-2", false},
    {"chevron.right", "chevron-right", false},
    {"chevron.down", "chevron-down", false},
    {"chevron.up", "chevron-up", false},
    {"arrow.clockwise", "rotate-cw", false},
    {"arrow.up.right", "arrow-up-right", false},
    {"arrow.up.right.square", "square-arrow-up-right", false},
    {"arrow.triangle.2.circlepath", "refresh-cw", false},
    {"arrow.right", "arrow-right", false},
    {"arrow.down", "arrow-down", false},
    {"text.cursor", "text-cursor", false},
    {"plus", "plus", false},
    {"pencil", "pencil", false},
    {"person.crop.circle", "circle-user-round", false},
    {"exclamationmark.triangle.fill", "triangle-alert", false},
    {"checkmark.seal.fill", "badge-check", false},
    {"checkmark.circle.fill", "circle-check", false},
    {"checkmark.shield.fill", "shield-check", false},
    {"xmark.circle.fill", "circle-x", false},
    {"accessibility", "accessibility", false},
    {"text.badge.checkmark", "list-checks", false},
    {"square.grid.2x2", "layout-grid", false},
    {"paperplane.fill", "send", false},
    {"magnifyingglass", "search", false},
    {"lock.shield", "shield-lock", false},
    {"key.fill", "key-round", false},
    {"hourglass", "hourglass", false},
    {"gauge.with.dots.needle.67percent", "gauge-dots", false},
    {"gearshape", "settings", false},
    {"gearshape.fill", "settings", false},
    {"envelope.fill", "mail", false},
    {"envelope.and.arrow.up.fill", "mail-send", false},
    {"clock.arrow.circlepath", "history", false},
    {"clock", "clock", false},
    {"circle.fill", "circle", true},
    {"chart.bar.xaxis", "chart-column", false},
    {"calendar", "calendar", false},
    {"bolt", "zap", false},
    {"bolt.fill", "zap", false},
    {"keyboard", "keyboard", false},
    {"lock", "lock", false},
    {"clock.badge.xmark", "clock-off", false},
    {"tray", "inbox-tray", false},
    {"app.badge", "app-dot", false},
    {"menubar.arrow.up.rectangle", "tray-arrow-up", false},
    {"bell", "bell", false},
    {"bell.badge.slash", "bell-off", false},
    {"brain.head.profile", "brain", false},
    {"questionmark.circle", "circle-question-mark", false},
    {"sidebar.left", "panel-left", false},
    {"rectangle.portrait.and.arrow.right", "log-out", false},
    {"person.crop.circle.badge.questionmark", "user-round-search", false},
};

// A linear, case-sensitive search that returns a pointer into the static table, so the result
// stays valid; null means the name is not listed.
const Entry* find(const QString& symbolName) {
    for (const auto& entry : kTable)
        if (symbolName == QLatin1String(entry.symbol)) return &entry;
    return nullptr;
}

// The returned pointer is owned by the static cache, whose entries are not removed, so callers
// must not delete it. It is null when the name is unknown, the resource cannot be opened or the
// SVG does not parse.
QSvgRenderer* renderer(const QString& symbolName, qreal stroke) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    const QString key = symbolName + QLatin1Char('|') + QString::number(stroke);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it->get();
    std::shared_ptr<QSvgRenderer> result;
    if (const Entry* entry = find(symbolName)) {
        initDesignResources();
        QFile file(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry->file)));
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray svg = file.readAll();
            // The set draws outlines in the current colour; the tint comes later.
            svg.replace("currentColor", "#000000");
            // Every fill="none" in the text is replaced, so this suits icons whose whole outline
            // should become solid, such as "circle.fill".
            if (entry->filled) svg.replace("fill=\"none\"", "fill=\"#000000\"");
            // The stroke is changed by text replacement, so it takes effect only where the file
            // spells the width exactly as stroke-width="2". A new icon has to keep that spelling
            // to follow the font weight.
            svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(stroke) + "\"");
            result = std::make_shared<QSvgRenderer>(svg);
            if (!result->isValid()) result.reset();
        }
    }
    if (!result) log().error(QStringLiteral("No icon for symbol %1").arg(symbolName));
    // A null result is stored too, so a missing icon is looked up and logged once per name and
    // stroke, not at each request.
    cache.insert(key, result);
    return result.get();
}

}  // namespace

// The path is built from the table alone; whether the resource exists is not checked here.
QString resourcePath(const QString& symbolName) {
    const Entry* entry = find(symbolName);
    return entry ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry->file)) : QString();
}

bool has(const QString& symbolName) { return find(symbolName) != nullptr; }

QStringList names() {
    QStringList out;
    for (const auto& entry : kTable) out << QLatin1String(entry.symbol);
    return out;
}

// Rounds 1.2 times the font size to the nearest half pixel: 13 gives 15.6, which becomes 15.5.
qreal boxSize(qreal fontPixelSize) { return std::round(fontPixelSize * 1.2 * 2.0) / 2.0; }

// The tests run from the heaviest weight down, so the first match wins. Weights between Light and
// Medium, such as Normal, fall through to 2.0, the width the SVG text is searched for.
qreal strokeForWeight(int w) {
    if (w >= QFont::Bold) return 2.75;
    if (w >= QFont::DemiBold) return 2.5;
    if (w >= QFont::Medium) return 2.25;
    if (w <= QFont::Light) return 1.5;
    return 2.0;
}

QPixmap pixmap(const QString& symbolName, qreal side, const QColor& tint, qreal devicePixelRatio, qreal stroke) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(symbolName)
                            .arg(side)
                            .arg(tint.name(QColor::HexArgb))
                            .arg(devicePixelRatio)
                            .arg(stroke);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    // Rounding up keeps partial pixels: side 15.5 at ratio 1.25 is 19.375, so the image is 20
    // pixels wide. The lower bound of 1 avoids a null image when side is 0.
    const int px = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (QSvgRenderer* svg = renderer(symbolName, stroke)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(&p, QRectF(0, 0, px, px));
        // SourceIn keeps the alpha of the drawn icon and takes the colour from the tint, so the
        // black put into the SVG never shows.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(devicePixelRatio);
    // The whole cache is dropped once it has grown past 512 entries; later calls simply render
    // again.
    if (cache.size() > 512) cache.clear();
    cache.insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& tint, qreal stroke) {
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(symbolName, side, tint, dpr, stroke);
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels and the target in logical units, so an
    // image rounded up to 20 pixels is still mapped onto the exact 15.5 box.
    painter.drawPixmap(target, pm, QRectF(0, 0, pm.width(), pm.height()));
    painter.restore();
}

QIcon icon(const QString& symbolName, const QColor& tint, qreal side) {
    QIcon result;
    // One pixmap per ratio lets QIcon pick a sharp one on normal and double density screens; both
    // use the default stroke.
    for (qreal dpr : {1.0, 2.0}) result.addPixmap(pixmap(symbolName, side, tint, dpr));
    return result;
}

}  // namespace corvane::symbols
