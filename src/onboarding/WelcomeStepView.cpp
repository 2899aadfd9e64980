/*
 * Builds the welcome page once, in the constructor, as a single centred column; nothing here
 * changes it afterwards. The two helpers each return a finished row or box without a parent, and
 * the layout that receives it takes ownership. The caller's key caps and tray flag affect only the
 * shortcut line and the opening of the pitch.
 */
#include "onboarding/WelcomeStepView.h"

#include <QBoxLayout>

#include "onboarding/FilledBox.h"
#include "onboarding/IconTile.h"
#include "onboarding/OnboardingStyle.h"
#include "design/AccessibleRoles.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;

namespace {

// Lays the sentence out as separate widgets, because the key caps in its middle are widgets
// themselves. The result has no parent, so the caller must add it to a layout or delete it.
QWidget* howItWorks(const QStringList& keyCaps) {
    auto* line = new QWidget;
    auto* layout = row(line, 7);
    layout->setContentsMargins(0, 2, 0, 0);
    const QFont font = brandFont(12.5);
    // Both lambdas capture by reference, which holds only because they are called before this
    // function returns.
    auto phrase = [&](const QString& s) { layout->addWidget(text(s, font, CVText::secondaryStyle())); };
    auto dot = [&] { layout->addWidget(text(QStringLiteral("·"), font, secondaryRole(0.5))); };
    phrase(QStringLiteral("Select text anywhere"));
    dot();
    phrase(QStringLiteral("Press"));
    layout->addWidget(keyCapRow(keyCaps));
    dot();
    phrase(QStringLiteral("Get a better prompt instantly."));
    // Fixed in both directions, so spare room in the page never stretches the gaps between the
    // phrases.
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return line;
}

QWidget* pill(const QString& symbol, const QString& title) {
    auto* box = new FilledBox(100, secondaryRole(0.12), QMargins(13, 8, 13, 8), Qt::Horizontal, 8);
    box->contentLayout()->addWidget(new SymbolView(symbol, 13, FontWeight::Regular, accentRole()));
    box->contentLayout()->addWidget(text(title, brandFont(12.5, FontWeight::Medium), CVText::secondaryStyle()));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

}  // namespace

WelcomeStepView::WelcomeStepView(const QStringList& keyCaps, bool trayShown, QWidget* parent) : QWidget(parent) {
    auto* layout = column(this, 16);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);
    layout->addWidget(new IconTile(QStringLiteral("wand.and.stars"), this), 0, Qt::AlignHCenter);
    layout->addWidget(accessibility::heading(text(QStringLiteral("Welcome to Quillory"), tracked(brandFont(28, FontWeight::Bold), -0.8),
                                                  CVText::primaryStyle(), 1, Qt::AlignCenter)),
                      0, Qt::AlignHCenter);
    // Only the opening clause depends on the tray; the rest is appended to either one, so it has
    // to read on from both.
    auto* pitch = centredParagraph(
        (trayShown ? QStringLiteral("Quillory lives quietly in your system tray")
                   : QStringLiteral("Quillory runs quietly in the background")) +
            QStringLiteral(" and sharpens any prompt before it reaches your AI — turning a rough thought into a precise, "
                           "well-shaped request."),
        brandFont(14.5), CVText::secondaryStyle(), 440);
    pitch->setLineSpacing(3);
    layout->addWidget(centred(pitch));
    layout->addWidget(howItWorks(keyCaps), 0, Qt::AlignHCenter);
    auto* pills = new QWidget(this);
    auto* pillRow = row(pills, 8);
    pillRow->addWidget(pill(QStringLiteral("square.grid.2x2"), QStringLiteral("Every app")));
    pillRow->addWidget(pill(QStringLiteral("wand.and.stars"), QStringLiteral("In the background")));
    pillRow->addWidget(pill(QStringLiteral("bolt"), QStringLiteral("One keystroke")));
    layout->addWidget(pills, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

}  // namespace corvane
