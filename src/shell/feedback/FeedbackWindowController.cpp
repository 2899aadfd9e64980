/*
 * Opens, reuses and closes a single feedback panel. show() builds a panel with its view, or swaps
 * the view when an open panel has another mode. The panel's onCancel and the view's dismissal both
 * end in close(), which clears panel, view and mode together.
 */
#include "shell/feedback/FeedbackWindowController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "shell/feedback/FeedbackPanel.h"
#include "shell/feedback/FeedbackView.h"

namespace corvane {

FeedbackWindowController& FeedbackWindowController::shared() {
    // Allocated once and not deleted here, so its destructor does not run during static teardown,
    // when the application object may be gone.
    static auto* controller = new FeedbackWindowController;
    return *controller;
}

FeedbackWindowController::~FeedbackWindowController() {
    if (window_) window_->deleteLater();
}

FeedbackView* FeedbackWindowController::makeFeedbackView(FeedbackMode mode) {
    QPointer<FeedbackWindowController> self(this);
    return new FeedbackView(mode, [self] {
        if (self) self->close();
    });
}

void FeedbackWindowController::show(FeedbackMode mode) {
    if (window_) {
        // Asking again for the same mode keeps the view, and with it the user's draft.
        if (!mode_ || *mode_ != mode) {
            view_ = makeFeedbackView(mode);
            window_->setContent(view_);
            mode_ = mode;
        }
    } else {
        auto* panel = new FeedbackPanel;
        QPointer<FeedbackWindowController> self(this);
        panel->onCancel = [self] {
            if (self) self->close();
        };
        // Picks the screen under the pointer, else the primary one; with neither, the panel keeps
        // its default position.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(0, 0), panel->size());
            frame.moveCenter(screen->availableGeometry().center());
            panel->move(frame.topLeft());
        }
        view_ = makeFeedbackView(mode);
        panel->setContent(view_);
        window_ = panel;
        mode_ = mode;
    }
    window_->setWindowTitle(feedbackTitle(mode) + QStringLiteral(" \u2014 Quillory"));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FeedbackWindowController::close() {
    if (window_) {
        window_->hide();
        // Deferred, because close() can be running inside an event or signal of this same panel or
        // its view.
        window_->deleteLater();
    }
    window_ = nullptr;
    view_ = nullptr;
    mode_.reset();
}

}  // namespace corvane
