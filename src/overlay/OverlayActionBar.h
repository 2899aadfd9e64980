#pragma once

#include <QWidget>

#include <functional>

#include "overlay/OverlayViewModel.h"

namespace corvane {

class OverlayActionButton;

// The row of buttons at the slab's foot for one stage: Improve and Accept
// when ready, Accept when refined, Back and Improve while refining, Cancel
// and the failure's recovery when failed, Cancel when rate limited. A press
// runs its action only while `live` says the slab still takes actions.
class OverlayActionBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> accept;
        std::function<void()> cancel;
        std::function<void()> backToImproved;
        std::function<void()> improveRequest;
        std::function<void()> improveSubmit;
        std::function<void()> retry;
        std::function<void()> openSignIn;
        std::function<void()> openAccessibilitySettings;
        std::function<bool()> live;
    };

    OverlayActionBar(const OverlayViewModel::ImproveStage& stage, Actions actions, QWidget* parent = nullptr);

    // What Return presses, and what Esc presses (either may be missing).
    OverlayActionButton* defaultButton() const { return defaultButton_; }
    OverlayActionButton* cancelButton() const { return cancelButton_; }
    QList<OverlayActionButton*> buttons() const;

private:
    OverlayActionButton* add(const QString& title, bool prominent, std::function<void()> action);

    Actions actions_;
    OverlayActionButton* defaultButton_ = nullptr;
    OverlayActionButton* cancelButton_ = nullptr;
};

}  // namespace corvane
