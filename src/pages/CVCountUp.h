#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QWidget>

#include <functional>

#include "design/Theme.h"

namespace corvane {

// An integer shown as text that counts to its target with an ease-out: from
// its starting value when it comes on screen, and from the number on screen
// whenever the target changes. Digits are drawn in cells of one width, so the
// text only grows when a digit or a group separator is added. The caller sets
// the font (with its tracking) and the colour.
class CVCountUp : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    CVCountUp(qint64 target, const QString& prefix, const QString& suffix, double duration, double start = 0,
              QWidget* parent = nullptr);

    qint64 target() const { return target_; }
    // Counts from the number on screen to `target`; an unchanged target does nothing.
    void setTarget(qint64 target);
    // The value the count is heading for, and the one on screen now.
    double shown() const { return shown_; }
    double value() const { return value_; }
    bool isAnimating() const { return animating_; }
    QString text() const { return textFor(value_, prefix_, suffix_); }

    void setColorRole(ColorRole role);

    // The nearest integer, halves away from zero; values beyond the 64-bit
    // range stop at its ends.
    static qint64 rounded(double value);
    // Prefix, the rounded value in the current locale's grouping, suffix.
    static QString textFor(double value, const QString& prefix, const QString& suffix);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateTo(double to);
    void tick();
    void setValue(double value);
    // The font without its tracking, the tracking added after each character,
    // and the width of the widest digit (every digit's cell).
    struct Metrics {
        QFont plain;
        qreal tracking;
        qreal digitWidth;
    };
    Metrics metrics() const;
    qreal advanceOf(QChar c, const QFontMetricsF& metrics, qreal digitWidth) const;
    qreal textWidth(const QString& text) const;

    qint64 target_;
    QString prefix_;
    QString suffix_;
    double duration_;
    double shown_;
    double value_;
    double from_ = 0;
    double startTime_ = 0;
    bool animating_ = false;
    quint64 frameGeneration_ = 0;
    int shownLength_ = -1;
    ColorRole color_;
};

}  // namespace corvane
