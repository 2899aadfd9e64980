#include "overlay/OverlayChime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtEndian>

#include <cmath>
#include <numbers>

#include "core/PrivateFolder.h"
#include "core/ProgramFiles.h"

namespace corvane {

namespace {

using CreateEffect = QObject* (*)(const QString&, QObject*);

QString chimeModulePath() {
    return locateProgramFile(QUILLORY_CHIME_MODULE_INSTALLED, QUILLORY_CHIME_MODULE_BUILD);
}

CreateEffect loadChimeModule() {
    const QString path = chimeModulePath();
    if (path.isEmpty()) return nullptr;
    // A loaded library stays mapped for the life of the process.
    QLibrary library(path);
    return reinterpret_cast<CreateEffect>(library.resolve("quilloryCreateChimeEffect"));
}

}  // namespace

OverlayChime& OverlayChime::instance() {
    static auto* chime = new OverlayChime;
    return *chime;
}

QByteArray OverlayChime::waveData() {
    constexpr int rate = 44100;
    constexpr double seconds = 0.45;
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // Two bell-like partials, the second entering shortly after the first.
        const double a = std::sin(2 * std::numbers::pi * 1318.5 * t) * std::exp(-t * 9);
        const double b = t > 0.06 ? std::sin(2 * std::numbers::pi * 1760.0 * (t - 0.06)) * std::exp(-(t - 0.06) * 8) : 0;
        const double attack = std::min(1.0, t / 0.004);
        const double v = 0.22 * attack * (a + 0.8 * b);
        qToLittleEndian<qint16>(qint16(std::clamp(v, -1.0, 1.0) * 32767), pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

void OverlayChime::ensureEffect() {
    if (triedEffect_) return;
    triedEffect_ = true;
    const CreateEffect create = loadChimeModule();
    if (!create) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    makePrivateFolder(dir);
    const QString path = dir + QStringLiteral("/overlay-chime.wav");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(waveData());
    file.close();
    effect_ = create(path, this);
}

void OverlayChime::prepare() {
    if (prepared_ || !outputEnabled_) return;
    prepared_ = true;
    QThreadPool::globalInstance()->start([] { loadChimeModule(); });
}

namespace {
// Asks for the first chime once the panel has painted what it shows.
const QEvent::Type firstPlay = QEvent::Type(QEvent::registerEventType());
}  // namespace

void OverlayChime::play() {
    ++playCount_;
    Q_EMIT played();
    if (!outputEnabled_) return;
    if (!triedEffect_) {
        // Setting up the audio output for the first chime takes some
        // milliseconds. The panel's repaint is already queued at low
        // priority; queued behind it, the sound follows the picture instead
        // of holding it back.
        QCoreApplication::postEvent(this, new QEvent(firstPlay), Qt::LowEventPriority);
        return;
    }
    playEffect();
}

bool OverlayChime::event(QEvent* event) {
    if (event->type() != firstPlay) return QObject::event(event);
    playEffect();
    return true;
}

void OverlayChime::playEffect() {
    ensureEffect();
    if (effect_) QMetaObject::invokeMethod(effect_, "play");
}

}  // namespace corvane
