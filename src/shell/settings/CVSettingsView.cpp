/*
 * Lays out one page frame whose header carries the title and a fixed hint; it keeps no state and
 * connects no signals.
 */
#include "shell/settings/CVSettingsView.h"

#include <QVBoxLayout>

#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "shell/settings/PageFrame.h"

namespace corvane {

using namespace Qt::StringLiterals;

CVSettingsView::CVSettingsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new PageFrame(u"Settings"_s, subtitleText());
    frame->header()->subtitleText()->setMaxLines(0);
    layout->addWidget(frame);
}

// Static, so the hint can be read without building the page; the constructor passes this same text
// to the frame.
QString CVSettingsView::subtitleText() {
    return u"Your account, display name and appearance are in Settings at the bottom of the sidebar. "
           u"Rewrite preferences are on the Prompt Engineering page."_s;
}

}  // namespace corvane
