/*
 * Lays out one showcase slide as a column of title row, quoted request, divider, sharpened prompt
 * and caption, and paints the card behind it. The widget is larger than the visible card:
 * shadowRoom is kept free on every side, and both the layout margins and paintEvent take it off,
 * so the two must use the same value. The texts are set once from the slide in the constructor.
 */
#include "onboarding/ShowcaseCard.h"

#include <QBoxLayout>
#include <QPainter>

#include "design/CVAppMark.h"
#include "design/CVLiftBadge.h"
#include "design/GlassStyle.h"
#include "design/Shadow.h"
#include "onboarding/OnboardingStyle.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;

namespace {

// Room around the card for its shadow (radius 16, 8 down).
const QMargins shadowRoom(16, 10, 16, 24);
constexpr qreal cardRadius = 16;

// A one-pixel line that fills the width left beside the arrow. Its colour is looked up on each
// paint, so a repaint after a scheme change picks up the new one.
class Rule : public QWidget {
public:
    Rule() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), theme::withOpacity(theme::secondary(theme::currentScheme()), 0.18));
    }
};

}  // namespace

ShowcaseCard::ShowcaseCard(const SignInShowcase::Slide& slide, QWidget* parent) : QWidget(parent) {
    auto* layout = column(this, 11);
    // Shadow room plus 18 of padding inside the card: 34 left and right, 28 on top and 42 at the
    // bottom.
    layout->setContentsMargins(shadowRoom + QMargins(18, 18, 18, 18));

    auto* title = new QHBoxLayout;
    title->setSpacing(7);
    title->addWidget(new CVAppMark(slide.mark, 22));
    title->addWidget(text(slide.app, scaledBrandFont(12.5, FontWeight::Medium)));
    title->addStretch(1);
    title->addWidget(new CVLiftBadge(slide.lift));
    layout->addLayout(title);

    QFont italic = scaledBrandFont(12);
    italic.setItalic(true);
    before_ = text(QStringLiteral("“%1”").arg(slide.before), italic, CVText::secondaryStyle(), 1);
    // Ignoring the width hint keeps a long request from widening the card; the label takes
    // whatever width the column has.
    before_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(before_);

    auto* divider = new QHBoxLayout;
    divider->setSpacing(8);
    divider->addWidget(new SymbolView(QStringLiteral("arrow.down"), 10 * brandFontScale, FontWeight::Bold, accentRole()));
    divider->addWidget(new Rule, 1);
    layout->addLayout(divider);

    after_ = text(slide.after, scaledBrandFont(13), CVText::primaryStyle(), 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(after_);

    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(0, 2, 0, 0);
    caption->setSpacing(5);
    caption->addWidget(new SymbolView(QStringLiteral("sparkles"), 11 * brandFontScale, FontWeight::Regular, accentRole()));
    caption->addWidget(text(slide.caption, scaledBrandFont(12, FontWeight::Medium), CVText::secondaryStyle()));
    caption->addStretch(1);
    layout->addLayout(caption);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShowcaseCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The visible card without its shadow room: a widget 432 wide gives a card of 400.
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom));
    const QPainterPath shape = theme::continuousRoundedRect(card, cardRadius);
    // The shadow goes first so that the card's fill lands on top of it.
    Shadow{theme::black(0.18), 16, QPointF(0, 8)}.paint(painter, shape);
    // The frosted fill with its 0.5-point white hairline at 12 %.
    glass::paintGlassCardBackground(painter, shape, this);
}

}  // namespace corvane
