/*
 * Loads the bundled faces into Qt's font database and builds fonts from them, falling back to the
 * UI face or the desktop's fonts when one is missing. The table in registeredFaces() maps a face
 * name to its database id and family, and every font request consults it after
 * registerIfPending(). Registration can run directly, be put off until the first font is asked
 * for, or, once put off, be started early on a worker thread. In that last case the asking thread
 * waits for the worker before it touches the table.
 */
#include "design/BrandFont.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QResource>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include "core/Log.h"
#include "design/DesignResources.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log l("fonts");
    return l;
}

// What the font database returned for one face: the id is needed to remove it again, the family to
// build a QFont.
struct RegisteredFace {
    int id = -1;
    QString family;
};

QHash<QString, RegisteredFace>& registeredFaces() {
    static QHash<QString, RegisteredFace> faces;
    return faces;
}

// Set by registerAppFontsOnFirstUse until the first font is asked for.
bool registrationPending = false;

// The registration started by registerAppFontsAhead, while it runs.
QFuture<void>& registrationAhead() {
    static QFuture<void> ahead;
    return ahead;
}

// Waits for a registration started ahead. The faces' table is only read
// after this, on the thread that asks for fonts.
void finishRegistrationAhead() {
    auto& ahead = registrationAhead();
    // A default-constructed future is not valid, so this returns at once when nothing was started
    // or it was already collected.
    if (!ahead.isValid()) return;
    ahead.waitForFinished();
    // Back to the invalid state, so the wait happens once and a later registration ahead can
    // start.
    ahead = QFuture<void>();
}

void registerIfPending() {
    if (!registrationPending) return;
    // The worker has done the whole job, so registering again here would only load each face a
    // second time.
    if (registrationAhead().isValid()) {
        finishRegistrationAhead();
        registrationPending = false;
        return;
    }
    registerAppFonts();
}

// The weight and slant each bundled face is drawn with.
struct FaceStyle {
    QFont::Weight weight;
    bool italic;
};
// Needed beside the family name, since faces such as Aeonik-Medium and Aeonik-Bold may share a
// family and are then told apart by weight. A face not listed is normal and upright.
FaceStyle faceStyle(const QString& face) {
    if (face == QLatin1String("Aeonik-Medium")) return {QFont::Medium, false};
    if (face == QLatin1String("Aeonik-Bold")) return {QFont::Bold, false};
    if (face == QLatin1String("InstrumentSerif-Italic")) return {QFont::Normal, true};
    return {QFont::Normal, false};
}

const QStringList kAssetSuffixes = {QStringLiteral("otf"), QStringLiteral("ttf"), QStringLiteral("woff"),
                                    QStringLiteral("woff2")};

QString findAsset(const QString& directory, const QString& face) {
    // The order is the preference: with both an otf and a ttf present, the otf is used. No match
    // gives an empty path.
    for (const auto& suffix : kAssetSuffixes) {
        const QString path = directory + QLatin1Char('/') + face + QLatin1Char('.') + suffix;
        if (QFile::exists(path)) return path;
    }
    return {};
}

// A face's bytes. A built-in face is handed over where it lies in the
// program (rcc stores faces uncompressed): the font database keeps what it
// is given for the life of the process, and a copy on the heap would stay
// there as dirty memory while the program's own pages can be dropped.
QByteArray faceBytes(const QString& path) {
    // A leading colon marks a Qt resource. Compressed resources and files on disk fall through to
    // an ordinary read into memory; an empty result means failure.
    if (path.startsWith(u':')) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
            return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The open UI face that stands in for the desktop's system font.
QString uiFamily() {
    // Runs once per process, and a second thread arriving meanwhile waits for the static to be
    // initialised. The ids are not kept, so unregisterAppFonts() leaves these faces loaded.
    static const QString family = [] {
        initDesignResources();
        QString name;
        for (const char* file : {"Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold", "Inter-Italic"}) {
            const int id = QFontDatabase::addApplicationFontFromData(faceBytes(QStringLiteral(":/fonts/%1.otf").arg(QLatin1String(file))));
            // The first face that loads names the family: if Inter-Regular fails, Inter-Medium
            // supplies it.
            if (id >= 0 && name.isEmpty()) name = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        if (name.isEmpty()) {
            log().error(QStringLiteral("The bundled UI face did not load; using the desktop's font"));
            name = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        }
        return name;
    }();
    return family;
}

qreal logicalDpi() {
    if (auto* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
    return 96.0;
}

}  // namespace

QStringList bundledFaceNames() {
    return {QStringLiteral("Aeonik-Regular"), QStringLiteral("Aeonik-Medium"), QStringLiteral("Aeonik-Bold"),
            QStringLiteral("InstrumentSerif-Regular"), QStringLiteral("InstrumentSerif-Italic")};
}

// Nine weights share three faces, so Semibold text is drawn with Aeonik-Medium and Heavy with
// Aeonik-Bold; Regular and the lighter weights use Aeonik-Regular.
QString brandFaceName(FontWeight weight) {
    switch (weight) {
    case FontWeight::Bold:
    case FontWeight::Heavy:
    case FontWeight::Black: return QStringLiteral("Aeonik-Bold");
    case FontWeight::Semibold:
    case FontWeight::Medium: return QStringLiteral("Aeonik-Medium");
    default: return QStringLiteral("Aeonik-Regular");
    }
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::UltraLight: return QFont::ExtraLight;
    case FontWeight::Thin: return QFont::Thin;
    case FontWeight::Light: return QFont::Light;
    case FontWeight::Regular: return QFont::Normal;
    case FontWeight::Medium: return QFont::Medium;
    case FontWeight::Semibold: return QFont::DemiBold;
    case FontWeight::Bold: return QFont::Bold;
    case FontWeight::Heavy: return QFont::ExtraBold;
    case FontWeight::Black: return QFont::Black;
    }
    return QFont::Normal;
}

// At 96 dpi, 16 pixels become 16 * 72 / 96 = 12 points, and fontPixelSize() turns them back into
// 16. The round trip holds while the screen's logical dpi stays the same.
void setFontPixelSize(QFont& font, qreal pixels) {
    // Point sizes keep fractions (13.44) where pixel sizes are whole numbers.
    font.setPointSizeF(pixels * 72.0 / logicalDpi());
}

qreal fontPixelSize(const QFont& font) {
    // Qt reports -1 here for a font sized in points, as setFontPixelSize() leaves it.
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

bool isFaceRegistered(const QString& faceName) {
    // Even a plain query triggers a postponed registration; otherwise it would report every face
    // as missing.
    registerIfPending();
    return registeredFaces().contains(faceName);
}

QFont systemFont(qreal size, FontWeight weight, FontDesign design) {
    registerIfPending();
    QFont font;
    switch (design) {
    case FontDesign::Monospaced: font = QFontDatabase::systemFont(QFontDatabase::FixedFont); break;
    case FontDesign::Serif:
        // The serif face may be absent; the generic family with a style hint then lets Qt choose a
        // serif font.
        if (isFaceRegistered(QStringLiteral("InstrumentSerif-Regular"))) {
            font = QFont(registeredFaces().value(QStringLiteral("InstrumentSerif-Regular")).family);
        } else {
            font = QFont(QStringLiteral("serif"));
            font.setStyleHint(QFont::Serif);
        }
        break;
    case FontDesign::Default:
    case FontDesign::Rounded: font = QFont(uiFamily()); break;
    }
    // Applied after the switch because each branch replaces the whole font object.
    font.setWeight(qtWeight(weight));
    setFontPixelSize(font, size);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont namedFont(const QString& faceName, qreal size) {
    registerIfPending();
    const auto it = registeredFaces().constFind(faceName);
    // An unknown or unloaded name still gives a usable font of the same size.
    if (it == registeredFaces().constEnd()) return systemFont(size);
    QFont font(it->family);
    const FaceStyle style = faceStyle(faceName);
    font.setWeight(style.weight);
    font.setItalic(style.italic);
    setFontPixelSize(font, size);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont brandFont(qreal size, FontWeight weight, FontDesign design) {
    const QString face = brandFaceName(weight);
    // With the brand face present, weight has already chosen the face and design is ignored; both
    // count only in the fallback.
    if (isFaceRegistered(face)) return namedFont(face, size);
    return systemFont(size, weight, design);
}

QFont scaledBrandFont(qreal size, FontWeight weight, FontDesign design) {
    return brandFont(size * brandFontScale, weight, design);
}

// Only sets a flag, and only while the table is empty, so faces already registered are not loaded
// again.
void registerAppFontsOnFirstUse() { registrationPending = registeredFaces().isEmpty(); }

void registerAppFontsAhead() {
    // Has an effect only after registerAppFontsOnFirstUse(), and not while an earlier run is
    // uncollected. The flag stays set, so the first font request knows to wait for the worker.
    if (!registrationPending || registrationAhead().isValid()) return;
    // Resources are registered here, on the asking thread, before the worker reads them.
    initDesignResources();
    // Calls the overload with a directory, which does not wait for the future; the one without
    // arguments would wait for the very task it runs in.
    registrationAhead() = QtConcurrent::run([] {
        uiFamily();
        registerAppFonts(QStringLiteral(":/fonts"));
    });
}

void registerAppFonts() {
    // Waits first, so the worker and this thread never write the table at the same time.
    finishRegistrationAhead();
    registrationPending = false;
    initDesignResources();
    uiFamily();
    registerAppFonts(QStringLiteral(":/fonts"));
}

// Returns how many faces this call loaded. A face that fails is logged and skipped, and an entry
// from an earlier call stays in the table.
int registerAppFonts(const QString& assetDirectory) {
    const QStringList faces = bundledFaceNames();
    int registered = 0;
    for (const QString& face : faces) {
        const QString path = findAsset(assetDirectory, face);
        const QByteArray bytes = path.isEmpty() ? QByteArray() : faceBytes(path);
        if (bytes.isEmpty()) {
            log().error(QStringLiteral("Missing font asset %1").arg(face));
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            // The data was accepted but names no family, so no font could be built from it; its id
            // is released here because the table will not hold it.
            if (id >= 0) QFontDatabase::removeApplicationFont(id);
            log().error(QStringLiteral("No descriptors for %1").arg(face));
            continue;
        }
        auto& faces = registeredFaces();
        // On a repeated registration the new copy is loaded before the old one is removed. The id
        // comparison keeps the face just added from being removed.
        if (auto old = faces.constFind(face); old != faces.constEnd() && old->id != id)
            QFontDatabase::removeApplicationFont(old->id);
        faces.insert(face, RegisteredFace{id, families.constFirst()});
        ++registered;
    }
    log().info(QStringLiteral("Registered %1/%2 bundled faces").arg(registered).arg(faces.size()));
    return registered;
}

void unregisterAppFonts() {
    // A worker still running would otherwise fill the table again after it is cleared.
    finishRegistrationAhead();
    // Also cancels a postponed registration, so later requests use the fallbacks until the faces
    // are registered again.
    registrationPending = false;
    for (const auto& face : std::as_const(registeredFaces())) QFontDatabase::removeApplicationFont(face.id);
    registeredFaces().clear();
}

}  // namespace corvane
