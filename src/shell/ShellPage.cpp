/*
 * Adds a line naming the signed-in user and a sign-out button to the placeholder column. A click
 * changes nothing on the page directly; the line is updated when SessionBridge reports the session
 * change.
 */
#include "shell/ShellPage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Task.h"
#include "shell/SessionBridge.h"

namespace corvane {

ShellPage::ShellPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Quillory"),
                      QStringLiteral("You are signed in. Select text anywhere and press Ctrl+Alt+Space. "
                                     "Home, memories, prompt settings and history will live in this window."),
                      parent) {
    who_ = plainLabel(QString(), this);
    signOut_ = new QPushButton(QStringLiteral("Sign out"), this);
    column()->addWidget(who_);
    column()->addWidget(signOut_, 0, Qt::AlignHCenter);
    connect(signOut_, &QPushButton::clicked, this,
            [] { startTask([]() -> QCoro::Task<> { co_await SessionBridge::shared().signOut(); }); });
    connect(&SessionBridge::shared(), &SessionBridge::sessionChanged, this, &ShellPage::refresh);
    // The signal reports later changes only, so the line is filled once here for a session that
    // already exists.
    refresh();
}

void ShellPage::refresh() {
    const auto email = SessionBridge::shared().email();
    who_->setText(email ? QStringLiteral("Signed in as %1").arg(*email) : QString());
    // Without an address the line is hidden, not just emptied, so it takes no room in the column.
    who_->setVisible(email.has_value());
}

}  // namespace corvane
