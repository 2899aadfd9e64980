/*
 * Builds a fixed page of an icon, a heading, a paragraph and a list of tips, centred vertically
 * between two equal stretches. tips() supplies the texts as plain data, and the constructor turns
 * each entry into a card through tipRow. The tray flag is read once at construction, so a later
 * change of the tray needs a new page.
 */
#include "onboarding/DoneStepView.h"

#include <QBoxLayout>

#include "onboarding/FilledBox.h"
#include "onboarding/IconTile.h"
#include "onboarding/OnboardingStyle.h"
#include "design/AccessibleRoles.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;

namespace {

// Returns a card without a parent; the widget whose layout it is added to becomes its owner. The
// tile is adopted in the same way when it joins the card's layout.
QWidget* tipRow(const DoneStepView::Tip& tip) {
    // The same faint white in both schemes.
    auto* row = new FilledBox(13, fixedRole(theme::white(0.05)), QMargins(15, 13, 15, 13), Qt::Horizontal, 13);
    row->setStroke(fixedRole(theme::white(0.06)));
    auto* tile = new FilledBox(10, accentRole(0.13), QMargins(0, 0, 0, 0), Qt::Horizontal, 0);
    tile->setFixedSize(34, 34);
    tile->contentLayout()->addWidget(new SymbolView(tip.symbol, 15, FontWeight::Regular, accentRole()), 0,
                                     Qt::AlignCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(tip.title, brandFont(13, FontWeight::Semibold)));
    texts->addWidget(text(tip.detail, brandFont(12), CVText::secondaryStyle(), 0, Qt::AlignLeft | Qt::AlignTop));
    row->contentLayout()->addWidget(tile, 0, Qt::AlignVCenter);
    // The texts get their parent only here, when their layout joins the card's. The stretch of 1
    // gives them the width that the tile leaves.
    row->contentLayout()->addLayout(texts, 1);
    return row;
}

}  // namespace

// The list is in display order. Only the middle tip depends on the flag, and only in its words:
// the symbol is the same in both cases.
QList<DoneStepView::Tip> DoneStepView::tips(bool trayShown) {
    // Where the desktop shows no tray, the app is reached by starting it again.
    const Tip reach = trayShown ? Tip{QStringLiteral("menubar.arrow.up.rectangle"), QStringLiteral("Always in your system tray"),
                                      QStringLiteral("Click the icon to open Quillory, switch models or open settings.")}
                                : Tip{QStringLiteral("menubar.arrow.up.rectangle"), QStringLiteral("Always running in the background"),
                                      QStringLiteral("This desktop has no system tray: start Quillory again from your "
                                                     "applications to open it.")};
    return {
        {QStringLiteral("sparkles"), QStringLiteral("Use it anywhere"),
         QStringLiteral("Select text, then press your shortcut to sharpen it.")},
        reach,
        {QStringLiteral("gearshape"), QStringLiteral("Tune it in the dashboard"),
         QStringLiteral("Change the shortcut, set your style, review history any time.")},
    };
}

DoneStepView::DoneStepView(bool trayShown, QWidget* parent) : QWidget(parent) {
    auto* layout = column(this, 15);
    layout->addStretch(1);
    layout->addWidget(new IconTile(QStringLiteral("checkmark.seal.fill"), this), 0, Qt::AlignHCenter);
    layout->addWidget(accessibility::heading(text(QStringLiteral("Quillory is live"), tracked(brandFont(28, FontWeight::Bold), -0.7),
                                                  CVText::primaryStyle(), 1, Qt::AlignCenter)),
                      0, Qt::AlignHCenter);
    layout->addWidget(centred(centredParagraph(QStringLiteral("It's running in the background and ready in every app. "
                                                              "Here's everything to remember."),
                                               brandFont(13.5), CVText::secondaryStyle(), 430)));
    auto* tipsBox = new QWidget(this);
    tipsBox->setMaximumWidth(440);
    auto* tipsColumn = column(tipsBox, 8);
    for (const Tip& tip : tips(trayShown)) tipsColumn->addWidget(tipRow(tip));
    // Width goes to the box first, since the side stretches have factor 0. Once the box reaches
    // its maximum of 440 the rest is split between them: a row 500 wide leaves 30 on each side.
    auto* tipsRow = new QHBoxLayout;
    tipsRow->addStretch(0);
    tipsRow->addWidget(tipsBox, 1);
    tipsRow->addStretch(0);
    layout->addLayout(tipsRow);
    layout->addStretch(1);
}

}  // namespace corvane
