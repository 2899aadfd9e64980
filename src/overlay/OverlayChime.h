#pragma once

#include <QObject>

namespace corvane {

// The short sound that greets a fresh result: a soft two-tone chime made once
// per process and played through Qt Multimedia when the machine has an audio
// output; silent otherwise. The multimedia half is a module loaded on the
// first play.
class OverlayChime : public QObject {
    Q_OBJECT
public:
    static OverlayChime& instance();

    // Maps the multimedia module on a worker thread, so the first chime does
    // not wait for it on the GUI thread. Called when a panel appears.
    void prepare();
    void play();
    int playCount() const { return playCount_; }
    // Tests and the gallery keep the speakers quiet; plays are still counted.
    void setOutputEnabled(bool enabled) { outputEnabled_ = enabled; }

    // The chime as a 16-bit mono WAV file.
    static QByteArray waveData();

Q_SIGNALS:
    void played();

protected:
    bool event(QEvent* event) override;

private:
    OverlayChime() = default;
    void ensureEffect();
    void playEffect();

    QObject* effect_ = nullptr;
    bool triedEffect_ = false;
    bool prepared_ = false;
    bool outputEnabled_ = true;
    int playCount_ = 0;
};

}  // namespace corvane
