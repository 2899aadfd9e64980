/*
 * Shows warnings as dismissible rows stacked in a strip that is visible only while it holds at
 * least one. watch turns the state of the two stores, and their later signals, into post and
 * withdraw calls. A dismissal is remembered per kind and blocks further posts until withdraw
 * clears it.
 */
#include "app/MainWindowNotices.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "account/AuthClient.h"
#include "core/UserDefaults.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/Theme.h"

namespace corvane {

namespace {

// One notice: an orange-tinted rounded band with its text and a close button.
class NoticeRow : public QWidget {
public:
    NoticeRow(const QString& text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("notice"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 9, 8, 9);
        row->setSpacing(10);
        auto* label = new CVText(text);
        label->setObjectName(QStringLiteral("noticeText"));
        label->setFont(brandFont(12.5, FontWeight::Medium));
        label->setMaxLines(0);
        label->setAccessibleName(text);
        row->addWidget(label, 1, Qt::AlignVCenter);
        close = new CVButton(CVHoverButtonStyle{8, true});
        close->setObjectName(QStringLiteral("noticeDismiss"));
        close->setSymbol(QStringLiteral("xmark"));
        close->setFont(brandFont(10, FontWeight::Semibold));
        close->setForeground(theme::secondary);
        close->setFixedFrame(QSize(24, 24));
        close->setToolTip(QStringLiteral("Dismiss"));
        close->setAccessibleName(QStringLiteral("Dismiss"));
        row->addWidget(close, 0, Qt::AlignVCenter);
    }

    CVButton* close = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor orange = theme::systemOrange();
        // The half-pixel inset keeps the one-pixel outline wholly inside the widget, where its
        // edges would otherwise be clipped.
        const QRectF band = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(theme::withOpacity(orange, 0.45), 1));
        p.setBrush(theme::withOpacity(orange, 0.14));
        p.drawRoundedRect(band, 10, 10);
    }
};

}  // namespace

QString MainWindowNotices::text(Kind kind) {
    switch (kind) {
    case Kind::sessionNotRemembered:
        return QStringLiteral("Your sign-in will not be remembered: the desktop's keyring could not store it. "
                              "You will need to sign in again the next time Quillory starts.");
    case Kind::settingsNotSaved:
        return QStringLiteral("Settings cannot be saved: Quillory cannot write to its folders (read-only or full). "
                              "Your changes apply until Quillory quits.");
    }
    return {};
}

MainWindowNotices::MainWindowNotices(QWidget* parent) : QWidget(parent) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(16, 12, 16, 4);
    stack_->setSpacing(8);
    // Hidden explicitly, so showing the parent window does not bring up an empty strip; post shows
    // it.
    hide();
}

void MainWindowNotices::watch(UserDefaults& defaults, AuthClient& auth) {
    // The signals report only later changes, so the present state is checked as well.
    if (!defaults.canSave()) post(Kind::settingsNotSaved);
    // Nothing in watch withdraws this kind: once dismissed, it stays away however often saving
    // fails again.
    connect(&defaults, &UserDefaults::saveFailed, this, [this] { post(Kind::settingsNotSaved); });
    if (!auth.isSessionRemembered()) post(Kind::sessionNotRemembered);
    connect(&auth, &AuthClient::sessionRememberedChanged, this, [this, &auth] {
        if (auth.isSessionRemembered()) withdraw(Kind::sessionNotRemembered);
        else post(Kind::sessionNotRemembered);
    });
}

void MainWindowNotices::post(Kind kind) {
    // At most one row exists per kind, so repeated signals do not stack duplicates.
    if (rows_.contains(kind) || dismissed_.value(kind)) return;
    auto* row = new NoticeRow(text(kind), this);
    connect(row->close, &CVButton::clicked, this, [this, kind] { dismiss(kind); });
    rows_.insert(kind, row);
    stack_->addWidget(row);
    show();
}

void MainWindowNotices::withdraw(Kind kind) {
    // Forgetting the dismissal comes first and happens even with no row showing, so the next
    // failure is announced again.
    dismissed_.remove(kind);
    removeRow(kind);
}

void MainWindowNotices::dismiss(Kind kind) {
    dismissed_.insert(kind, true);
    removeRow(kind);
}

void MainWindowNotices::removeRow(Kind kind) {
    // take gives null for a kind that has no row, which makes withdrawing or dismissing it twice
    // harmless.
    if (QWidget* row = rows_.take(kind)) {
        stack_->removeWidget(row);
        row->hide();
        // A dismissal arrives from the clicked signal of the row's own close button, so deleting
        // the row at once would destroy the sender while it is still emitting.
        row->deleteLater();
    }
    setVisible(!rows_.isEmpty());
}

}  // namespace corvane
