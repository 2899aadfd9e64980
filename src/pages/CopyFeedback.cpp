#include "pages/CopyFeedback.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/Scheduler.h"

namespace corvane::pages {

CopyFeedback::CopyFeedback(double seconds, QObject* parent) : QObject(parent), seconds_(seconds) {}

void CopyFeedback::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    setCopied(true);
    Scheduler::current().schedule(seconds_, this, [this] { setCopied(false); });
}

void CopyFeedback::setCopied(bool copied) {
    copied_ = copied;
    Q_EMIT changed();
}

}  // namespace corvane::pages
