#include "app/CVMainWindow.h"

#include <QCloseEvent>
#include <QAction>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/MainWindowNotices.h"
#include "core/UserDefaults.h"
#include "design/ClearScrollArea.h"

namespace corvane {

CVMainWindow::CVMainWindow(QWidget* content) {
    setWindowTitle(QStringLiteral("Quillory"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QString::fromLatin1(frameAutosaveName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    notices_ = new MainWindowNotices(this);
    layout->addWidget(notices_);
    notices_->installEventFilter(this);
    // On a screen too small for the content's minimum (a large scale on a
    // small screen) the window shrinks to the screen and the content scrolls;
    // anywhere else the content fills the window and no scroll bar shows.
    auto* scroller = clearScrollArea(Qt::ScrollBarAsNeeded);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setClearContent(scroller, content);
    layout->addWidget(scroller, 1);
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    resize(contentWidth, contentHeight);
    // Ctrl+W closes (hides) the window, as in every desktop app.
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
}

bool CVMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == notices_ && isVisible() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::LayoutRequest))
        makeRoomForNotices();
    return QWidget::eventFilter(watched, event);
}

void CVMainWindow::makeRoomForNotices() {
    int room = 0;
    if (notices_->isVisible())
        room = notices_->hasHeightForWidth() ? notices_->heightForWidth(width()) : notices_->sizeHint().height();
    // On top of the minimum the window was given for its screen.
    const int base = minimumHeight() - noticesRoom_;
    int wanted = base + room;
    if (const QScreen* s = screen()) {
        // Before the window manager has framed it, room for a typical title bar.
        const int framed = frameGeometry().height() - height();
        const int decoration = framed > 0 ? framed : 36;
        wanted = std::max(base, std::min(wanted, s->availableGeometry().height() - decoration));
    }
    noticesRoom_ = wanted - base;
    if (wanted != minimumHeight()) setMinimumHeight(wanted);
}

bool CVMainWindow::restoreFrame() {
    const auto stored = UserDefaults::standard().data(QString::fromLatin1(frameAutosaveName));
    if (!stored || stored->isEmpty()) return false;
    return restoreGeometry(*stored);
}

void CVMainWindow::saveFrame() const {
    UserDefaults::standard().setData(QString::fromLatin1(frameAutosaveName), saveGeometry());
}

void CVMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    makeRoomForNotices();
}

void CVMainWindow::hideEvent(QHideEvent* event) {
    saveFrame();
    QWidget::hideEvent(event);
}

void CVMainWindow::closeEvent(QCloseEvent* event) {
    // Closing hides the window; the object and its content stay for the next show.
    saveFrame();
    event->accept();
    if (event->spontaneous()) Q_EMIT closedByUser();
}

}  // namespace corvane
