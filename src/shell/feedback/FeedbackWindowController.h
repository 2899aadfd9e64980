#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "shell/feedback/FeedbackMode.h"
#include "shell/feedback/FeedbackPanel.h"
#include "shell/feedback/FeedbackView.h"

namespace corvane {

// Owns at most one feedback panel at a time.
class FeedbackWindowController : public QObject {
    Q_OBJECT
public:
    static FeedbackWindowController& shared();
    FeedbackWindowController() = default;
    ~FeedbackWindowController() override;

    // Shows the panel in `mode`: an open panel is reused (its view rebuilt only
    // when the mode differs), else a new one is made and centred.
    void show(FeedbackMode mode);
    // Orders the panel out and forgets it; the next show starts afresh.
    void close();

    FeedbackPanel* window() const { return window_; }
    FeedbackView* view() const { return view_; }
    std::optional<FeedbackMode> mode() const { return mode_; }

private:
    FeedbackView* makeFeedbackView(FeedbackMode mode);

    QPointer<FeedbackPanel> window_;
    QPointer<FeedbackView> view_;
    std::optional<FeedbackMode> mode_;
};

}  // namespace corvane
