#pragma once

#include <QWidget>

#include <optional>

#include "core/Scheduler.h"
#include "overlay/OverlayViewModel.h"
#include "overlay/Typewriter.h"

namespace corvane {

// The header title while loading: a cycle of short status phrases that type,
// hold, erase and retype, behind the transform's name when one is in use. With
// reduce motion on it shows the first phrase and stands still. Every step waits
// on the Scheduler.
class LoadingStatusTitle : public QWidget {
    Q_OBJECT
public:
    LoadingStatusTitle(OverlayViewModel::LoadingKind kind, std::optional<QString> transformName, bool reduceMotion,
                       QWidget* parent = nullptr);
    ~LoadingStatusTitle() override;

    void setReduceMotion(bool reduceMotion);

    // What the title shows now (prefix and fragment).
    QString visibleText() const;
    const QString& typedFragment() const { return typedFragment_; }
    QString taskID() const { return typewriter::typewriterTaskID(kind_, transformName_, reduceMotion_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A phrase has been typed in full (the accessibility announcement).
    void announced(const QString& text);
    void fragmentChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void startRun();
    void cancelRun();
    void step();
    void setFragment(const QString& text);
    void updateAccessibleName();

    OverlayViewModel::LoadingKind kind_;
    std::optional<QString> transformName_;
    bool reduceMotion_;
    QString typedFragment_;
    QString activeTaskID_;
    QStringList phrases_;
    mutable QString sizeHintFont_;
    mutable QSize sizeHint_;
    int phraseIndex_ = 0;
    QList<TypewriterFrame> frames_;
    int frameIndex_ = 0;
    QString runID_;
    Scheduler::TimerId timer_ = 0;
    Scheduler* scheduler_ = nullptr;
};

}  // namespace corvane
