/*
 * Assembles a static card as a column of badge row, message and optional wait line. Both kinds of
 * card go through the private constructor, which takes their differences as parameters: message
 * opacity, row spacing and the wait line. Colours are supplied as functions or looked up again
 * when needed, so they aren't frozen at construction.
 */
#include "overlay/FailureCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Appearance.h"
#include "design/MonospacedDigitLabel.h"
#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

namespace {

// The badge's symbol, drawn in orange.
class BadgeSymbol : public QWidget {
public:
    BadgeSymbol(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        overlay_style::paintSymbol(p, rect(), symbol_, overlay_style::orange());
    }

private:
    QString symbol_;
};

}  // namespace

FailureCard::FailureCard(const QString& badgeSymbol, const QString& badgeTitle, const QString& message, QWidget* parent)
    : FailureCard(badgeSymbol, badgeTitle, message, 0.85, 8, std::nullopt, parent) {}

FailureCard* FailureCard::rateLimited(const QString& message, const std::optional<double>& retryAfter, QWidget* parent) {
    // The parent owns the new card; without one, the caller must delete it.
    return new FailureCard(QStringLiteral("hourglass"), QStringLiteral("Rate limited"), message, 0.9, 10,
                           retryAfterLine(retryAfter), parent);
}

FailureCard::FailureCard(const QString& badgeSymbol, const QString& badgeTitle, const QString& message, double messageOpacity,
                         int spacing, const std::optional<QString>& waitLine, QWidget* parent)
    : QWidget(parent), symbol_(badgeSymbol) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(8);
    badgeRow->addWidget(new BadgeSymbol(badgeSymbol, this), 0, Qt::AlignVCenter);
    badge_ = overlay_style::plainLabel(badgeTitle, overlay_style::systemFont(10, overlay_style::Weight::Semibold), overlay_style::secondary, this);
    badgeRow->addWidget(badge_, 0, Qt::AlignVCenter);
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);

    message_ = overlay_style::plainLabel(message, overlay_style::brandFont(13), [messageOpacity] { return overlay_style::withAlpha(overlay_style::primary(), messageOpacity); }, this);
    // The opacity is captured by value, since the colour function may be called after this
    // constructor has returned.
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps the height-for-width of the wrapping label: the card asks for
    // every line of the message.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A newly built policy has this flag off, so assigning it without this line would drop the one
    // that word wrap had set on the label.
    policy.setHeightForWidth(true);
    message_->setSizePolicy(policy);
    column->addWidget(message_);

    if (waitLine) {
        wait_ = new MonospacedDigitLabel(*waitLine, this);
        wait_->setFont(overlay_style::brandFont(12));
        // The label serves as the context and is captured as a plain pointer, so the callback
        // doesn't depend on the card. The secondary colour is fetched anew on each call.
        Appearance::follow(wait_, [wait = wait_](ColorScheme) {
            QPalette pal = wait->palette();
            pal.setColor(QPalette::WindowText, overlay_style::secondary());
            wait->setPalette(pal);
        });
        column->addWidget(wait_);
    }
    // Takes up the spare height, so a tall card keeps its rows together at the top.
    column->addStretch(1);
}

}  // namespace corvane
