/*
 * Builds the first-run page from PlaceholderPage's title and text and adds one default button
 * whose click runs the completion callback.
 */
#include "shell/FirstRunPage.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

FirstRunPage::FirstRunPage(std::function<void()> onComplete, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Welcome to Quillory"),
                      QStringLiteral("Select text in any application and press Ctrl+Alt+Space: Quillory turns it "
                                     "into a clearer prompt and writes it back where it was. The guided setup "
                                     "will live on this page."),
                      parent) {
    finish_ = new QPushButton(QStringLiteral("Get started"), this);
    finish_->setDefault(true);
    // The callback is copied into the connection; an empty one is skipped, because calling an
    // empty std::function throws.
    connect(finish_, &QPushButton::clicked, this, [onComplete] {
        if (onComplete) onComplete();
    });
    column()->addWidget(finish_, 0, Qt::AlignHCenter);
}

}  // namespace corvane
