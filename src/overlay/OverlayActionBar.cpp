/*
 * Builds a row of buttons once, in the constructor, from the stage it is given; a different stage
 * needs a new bar. The switch picks the buttons, and add() creates, connects and appends them, so
 * the order of the calls is the order in the row. Presses go through a shared check of `live`
 * before the button's own callback runs. The default and cancel pointers record which buttons the
 * keyboard should reach, and stay null where the stage has none.
 */
#include "overlay/OverlayActionBar.h"

#include <QHBoxLayout>

#include "overlay/OverlayActionButton.h"
#include "overlay/OverlayFailureKind.h"

namespace corvane {

using Case = OverlayViewModel::ImproveStage::Case;

OverlayActionBar::OverlayActionBar(const OverlayViewModel::ImproveStage& stage, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);

    switch (stage.stageCase()) {
    case Case::ready: {
        // The stretch takes the spare width and pushes the buttons to the right. The failed and
        // rate-limited rows have no stretch, as their buttons expand instead.
        row->addStretch(1);
        auto* improve = add(QStringLiteral("Improve"), false, actions_.improveRequest);
        improve->setKeyCap(QStringLiteral("⇥"));
        improve->setToolTip(QStringLiteral("Improve (Tab) — describe how to improve the result further"));
        defaultButton_ = add(QStringLiteral("Accept"), true, actions_.accept);
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    }
    case Case::refined:
        row->addStretch(1);
        defaultButton_ = add(QStringLiteral("Accept"), true, actions_.accept);
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    case Case::refining: {
        row->addStretch(1);
        auto* back = add(QStringLiteral("&Back"), false, actions_.backToImproved);
        back->setToolTip(QStringLiteral("Back to the improved prompt"));
        defaultButton_ = add(QStringLiteral("Improve"), true, actions_.improveSubmit);
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    }
    case Case::failed: {
        cancelButton_ = add(QStringLiteral("Cancel"), false, actions_.cancel);
        cancelButton_->setSymbol(QStringLiteral("xmark"));
        cancelButton_->setStretches(true);
        // A server error with status 503 maps to tryAgain and gets a "Try again" button that runs
        // `retry`. Status 429 maps to none, which leaves Cancel alone across the row and no
        // default button.
        const OverlayRecovery recovery = failureRecovery(overlayFailureKind(stage.asFailed()->error));
        if (recovery != OverlayRecovery::none) {
            const FailureBadge label = recoveryLabel(recovery);
            // `none` is excluded above, so the last branch stands for openSettings. The reference
            // avoids a copy here; add() takes its own.
            const std::function<void()>& action = recovery == OverlayRecovery::tryAgain     ? actions_.retry
                                                  : recovery == OverlayRecovery::openSignIn ? actions_.openSignIn
                                                                                            : actions_.openAccessibilitySettings;
            defaultButton_ = add(label.title, true, action);
            defaultButton_->setSymbol(label.symbol);
            defaultButton_->setStretches(true);
        }
        break;
    }
    case Case::rateLimited:
        cancelButton_ = add(QStringLiteral("Cancel"), false, actions_.cancel);
        cancelButton_->setSymbol(QStringLiteral("xmark"));
        cancelButton_->setStretches(true);
        break;
    // While loading the row stays empty and both button pointers stay null.
    case Case::loading: break;
    }
}

OverlayActionButton* OverlayActionBar::add(const QString& title, bool prominent, std::function<void()> action) {
    using Style = OverlayActionButton::Style;
    auto* b = new OverlayActionButton(title, prominent ? Style::prominent : Style::bordered, this);
    // `live` is asked at the moment of the press, not when the bar is built, so a button left on
    // screen stops working once the slab no longer takes actions. Without a `live` callback
    // presses go through, and an empty action makes the press do nothing.
    connect(b, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (actions_.live && !actions_.live()) return;
        if (action) action();
    });
    layout()->addWidget(b);
    return b;
}

QList<OverlayActionButton*> OverlayActionBar::buttons() const {
    // add() makes the bar the parent of its buttons, so they can be found as direct children
    // without a second list to keep in step.
    return findChildren<OverlayActionButton*>(Qt::FindDirectChildrenOnly);
}

}  // namespace corvane
