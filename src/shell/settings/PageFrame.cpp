/*
 * Starts the page column with a view header and hides the header's subtitle when there is none, so
 * no empty line remains.
 */
#include "shell/settings/PageFrame.h"

#include <QVBoxLayout>

#include "design/CVText.h"
#include "design/CVViewHeader.h"

namespace corvane {

PageFrame::PageFrame(const QString& title, const QString& subtitle, QWidget* parent) : pages::PageColumn(18, parent) {
    header_ = new CVViewHeader(title, subtitle);
    header_->setContentsMargins(0, 0, 0, 2);
    header_->subtitleText()->setVisible(!subtitle.isEmpty());
    column()->addWidget(header_);
}

}  // namespace corvane
