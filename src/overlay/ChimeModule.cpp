// The part of the chime that needs Qt Multimedia, built as a module of its own
// and loaded the first time a chime plays, so an idle app never maps the
// multimedia libraries.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

extern "C" Q_DECL_EXPORT QObject* quilloryCreateChimeEffect(const QString& wavPath, QObject* parent) {
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    auto* effect = new QSoundEffect(parent);
    effect->setSource(QUrl::fromLocalFile(wavPath));
    effect->setVolume(0.6);
    return effect;
}
