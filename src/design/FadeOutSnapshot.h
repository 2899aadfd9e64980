#pragma once

#include <QPixmap>
#include <QWidget>

namespace corvane {

// What a view showed, left on screen while it fades out: for a view that is
// taken away at once underneath (a screen replaced, a card swapped), so it
// fades out while what replaces it fades in. It takes no input and removes
// itself when the fade ends.
class FadeOutSnapshot : public QWidget {
    Q_OBJECT
public:
    // Starts the fade of `leaving` over `host` (an ancestor of it) over `ms`
    // milliseconds. Nothing (null) when animations are off or `leaving` is
    // not on screen.
    static FadeOutSnapshot* start(QWidget* leaving, QWidget* host, int ms);

    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FadeOutSnapshot(QPixmap picture, QWidget* host);

    QPixmap picture_;
    qreal opacity_ = 1;
};

}  // namespace corvane
