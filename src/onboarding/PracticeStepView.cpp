/*
 * Builds the practice step and keeps it in line with the model's practice state. The constructor
 * creates both the idle area and the result panel once, and refresh then switches visibility,
 * texts and stroke instead of rebuilding widgets. A click on the button goes to runPractice in the
 * model, whose practiceChanged signal comes back here as a refresh with a fade. The view holds no
 * practice state of its own, so it can be built at any point of the run.
 */
#include "onboarding/PracticeStepView.h"

#include <QBoxLayout>

#include "design/CVLiftBadge.h"
#include "design/GlassStyle.h"
#include "onboarding/FilledBox.h"
#include "onboarding/LabelButton.h"
#include "onboarding/OnboardingStepPage.h"
#include "onboarding/OnboardingStyle.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;
using Practice = OnboardingViewModel::Practice;

namespace {

QString quoted(const QString& text) { return QStringLiteral("“%1”").arg(text); }

// The mock notes field: a small caption over the rough prompt, which sits in an accent-tinted box
// to look like selected text.
QWidget* practiceEditor() {
    auto* editor = new FilledBox(12, secondaryRole(0.07), QMargins(12, 12, 12, 12), Qt::Vertical, 5);
    editor->contentLayout()->addWidget(text(QStringLiteral("NOTES · SELECTED"), brandFont(9, FontWeight::Semibold),
                                            CVText::secondaryStyle()));
    auto* selection = new FilledBox(6, accentRole(0.18), QMargins(8, 5, 8, 5), Qt::Vertical, 0);
    selection->contentLayout()->addWidget(text(PracticeStepView::roughPrompt(), brandFont(13)));
    // Together with the left alignment below, the fixed policy keeps the tint as wide as the
    // prompt instead of stretching it across the editor.
    selection->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    editor->contentLayout()->addWidget(selection, 0, Qt::AlignLeft);
    return editor;
}

}  // namespace

// Fixed text shown after the practice delay; nothing is computed from the rough prompt.
QString PracticeStepView::improvedPrompt() {
    return QStringLiteral(
        "Build a responsive landing page for a SaaS product: a hero with a clear headline and primary CTA, a "
        "3-feature section, one short testimonial, and a footer. Semantic, mobile-first HTML/CSS in a single file.");
}

PracticeStepView::PracticeStepView(OnboardingViewModel& model, const QStringList& keyCaps, QWidget* parent)
    : QWidget(parent), model_(model) {
    // Made without a parent and filled first; the step page receives it at the end of the
    // constructor.
    auto* body = new QWidget;
    auto* bodyColumn = column(body, 14);
    bodyColumn->addWidget(practiceEditor());

    // Idle: the button and its hint.
    idle_ = new QWidget(body);
    auto* idleColumn = column(idle_, 8);
    sharpen_ = new LabelButton(glass::glassProminentButtonStyle(), LabelButton::largePadding(), 8, idle_);
    sharpen_->labelRow()->addStretch(1);
    sharpen_->labelRow()->addWidget(keyCapRow(keyCaps));
    // Left empty here because setLabelTitle below supplies the text, in which the ampersand is
    // Qt's mark for a mnemonic, here S.
    auto* sharpenTitle = text(QString(), brandFont(13, FontWeight::Semibold), sharpen_->labelRole());
    sharpen_->labelRow()->addWidget(sharpenTitle);
    sharpen_->labelRow()->addStretch(1);
    sharpen_->setLabelTitle(sharpenTitle, QStringLiteral("&Sharpen it"));
    sharpen_->setMaximumWidth(260);
    // Read after key caps and title are in the row, so the hint covers them. A hint of 180 gives a
    // minimum of 180, while one of 300 is held to 260 so that the minimum never passes the
    // maximum.
    sharpen_->setMinimumWidth(std::min(260, sharpen_->sizeHint().width()));
    sharpen_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* buttonRow = new QHBoxLayout;
    // Stretches of 1, 3 and 1 give the button about three fifths of the row, centred: near 240 in
    // a row of 400. In a row of 500 its share would be 300, so the maximum of 260 applies and the
    // sides take the rest.
    buttonRow->addStretch(1);
    buttonRow->addWidget(sharpen_, 3);
    buttonRow->addStretch(1);
    idleColumn->addLayout(buttonRow);
    idleColumn->addWidget(text(QStringLiteral("Press your shortcut, or click above."), brandFont(11),
                               CVText::secondaryStyle(), 1, Qt::AlignCenter),
                          0, Qt::AlignHCenter);
    bodyColumn->addWidget(idle_);

    // The mock result panel.
    panel_ = new FilledBox(14, secondaryRole(0.06), QMargins(14, 14, 14, 14), Qt::Vertical, 10, body);
    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new SymbolView(QStringLiteral("wand.and.stars"), 16, FontWeight::Regular, accentRole()), 0,
                      Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(7);
    panelTitle_ = text(QString(), brandFont(13, FontWeight::Semibold));
    // The gain is a constant that belongs to the canned result, and refresh shows it in the
    // improved state alone.
    lift_ = new CVLiftBadge(63);
    titleRow->addWidget(panelTitle_);
    titleRow->addWidget(lift_);
    titleRow->addStretch(1);
    panelHint_ = text(QString(), brandFont(11), CVText::secondaryStyle());
    titles->addLayout(titleRow);
    titles->addWidget(panelHint_);
    // The stretch hands spare width to the titles, which pushes the chip to the right edge.
    header->addLayout(titles, 1);
    auto* chip = new FilledBox(100, secondaryRole(0.12), QMargins(7, 2, 7, 2), Qt::Horizontal, 0);
    chip->contentLayout()->addWidget(text(QStringLiteral("coding · build"), brandFont(10), CVText::secondaryStyle()));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(chip, 0, Qt::AlignTop);
    panel_->contentLayout()->addLayout(header);

    // This body and improvedBody_ share the panel's column. refresh shows one and hides the other,
    // and a hidden widget takes no room in a Qt layout, so the panel fits the one on show.
    improvingBody_ = text(quoted(roughPrompt()), brandFont(12.5), secondaryRole(0.7));
    panel_->contentLayout()->addWidget(improvingBody_);
    improvedBody_ = new QWidget;
    auto* improvedColumn = column(improvedBody_, 10);
    auto* before = new QHBoxLayout;
    before->setSpacing(8);
    before->addWidget(text(QStringLiteral("BEFORE"), brandFont(9, FontWeight::Semibold), secondaryRole(0.6)), 0,
                      Qt::AlignBaseline);
    before->addWidget(text(quoted(roughPrompt()), brandFont(11.5), CVText::secondaryStyle()), 1, Qt::AlignBaseline);
    improvedColumn->addLayout(before);
    improvedColumn->addWidget(text(improvedPrompt(), brandFont(12.5), CVText::primaryStyle(), 0));
    panel_->contentLayout()->addWidget(improvedBody_);
    bodyColumn->addWidget(panel_);

    page_ = new OnboardingStepPage(
        QStringLiteral("sparkles"), QStringLiteral("Try it on a real prompt"),
        QStringLiteral("We've selected a rough prompt for you. Press your shortcut to sharpen it."), body, 14, this);
    auto* layout = column(this, 0);
    layout->addWidget(page_);

    // Further clicks are harmless, since runPractice returns at once unless the state is idle.
    connect(sharpen_, &QAbstractButton::clicked, &model_, &OnboardingViewModel::runPractice);
    connect(&model_, &OnboardingViewModel::practiceChanged, this, [this] { refresh(true); });
    // Sets the first look from the model's present state, without a fade. Until this runs, idle
    // area and panel would both count as visible and the panel texts would be empty.
    refresh(false);
}

// Derives the whole look from the model's state, so calling it twice gives the same result. Idle
// shows the button area; improving and improved share the panel and differ in title, hint, badge,
// body and a stroke of 0.15 or 0.40.
void PracticeStepView::refresh(bool animate) {
    const Practice practice = model_.practice();
    const bool improved = practice == Practice::improved;
    idle_->setVisible(practice == Practice::idle);
    panel_->setVisible(practice != Practice::idle);
    panelTitle_->setText(improved ? QStringLiteral("Improved") : QStringLiteral("Improving…"));
    panelHint_->setText(improved ? QStringLiteral("↩ to accept · Tab to refine") : QStringLiteral("Esc to cancel"));
    lift_->setVisible(improved);
    improvingBody_->setVisible(!improved);
    improvedBody_->setVisible(improved);
    panel_->setStroke(accentRole(improved ? 0.40 : 0.15));
    // The step from improving to improved fades the same panel in again, now with its new content.
    if (animate) fadeIn(practice == Practice::idle ? idle_ : panel_, 250);
}

}  // namespace corvane
