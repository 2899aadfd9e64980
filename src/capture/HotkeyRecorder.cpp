#include "capture/HotkeyRecorder.h"

#include "capture/HotkeyBinding.h"
#include "capture/MainHotkeyAccess.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace corvane {
namespace {

const QString placeholder = QStringLiteral("Press a key combo\u2026");

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

HotkeyRecorder::HotkeyRecorder(OnCapture onCapture, QWidget* parent)
    : QWidget(parent), onCapture_(std::move(onCapture)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAccessibleName(QStringLiteral("New shortcut"));
    setAccessibleDescription(placeholder);
}

HotkeyRecorder::~HotkeyRecorder() { restoreGrabs(); }

bool HotkeyRecorder::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The window's shortcuts (Ctrl+Q, Ctrl+,) are combinations to record here.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Straight to the recorder: Tab and Shift+Tab do not move the focus away.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void HotkeyRecorder::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    setGrabsAside();
}

void HotkeyRecorder::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    restoreGrabs();
}

void HotkeyRecorder::hideEvent(QHideEvent* event) {
    restoreGrabs();
    QWidget::hideEvent(event);
}

void HotkeyRecorder::setGrabsAside() {
    if (setAside_) return;
    setAside_ = true;
    // The app's own shortcut would otherwise start a capture instead of being
    // recorded; holding the keyboard keeps other programs' grabs from taking
    // their combinations first.
    MainHotkeyAccess::suspendMain();
    grabKeyboard();
}

void HotkeyRecorder::restoreGrabs() {
    if (!setAside_) return;
    setAside_ = false;
    releaseKeyboard();
    MainHotkeyAccess::resumeMain();
}

void HotkeyRecorder::setOnCapture(OnCapture onCapture) {
    onCapture_ = std::move(onCapture);
    takeFocusLater();
}

QSize HotkeyRecorder::sizeHint() const {
    return {200, 30};
}

void HotkeyRecorder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeFocusLater();
}

void HotkeyRecorder::takeFocusLater() {
    QPointer<HotkeyRecorder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->window()) self->setFocus(Qt::OtherFocusReason);
    });
}

void HotkeyRecorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(255, 255, 255, int(0.06 * 255 + 0.5)));

    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QPen(QColor(255, 255, 255, int(0.15 * 255 + 0.5)), 1.0));
    painter.drawPath(border);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, placeholder);
}

void HotkeyRecorder::keyPressEvent(QKeyEvent* event) {
    event->accept();  // never passed on
    if (isModifierKey(event->key())) return;  // a modifier alone is not a key press yet
    const quint32 modifiers = platform::KeyTable::modifierMask(event->modifiers());
    if (event->key() == Qt::Key_Escape && modifiers == 0) {
        restoreGrabs();
        Q_EMIT cancelled();
        return;
    }
    if ((modifiers & (HotkeyBinding::command | HotkeyBinding::control | HotkeyBinding::option)) == 0) {
        QApplication::beep();
        Q_EMIT rejected();
        return;
    }
    // The physical key first (its unshifted symbol, so Shift+1 is still 1),
    // then the delivered symbol, then Qt's key.
    std::optional<quint32> keyCode;
    if (event->nativeScanCode() != 0 && event->nativeScanCode() < 256)
        keyCode = platform::KeyTable::keyCodeForKeysym(
            platform::KeyboardMap::baseKeysym(xcb_keycode_t(event->nativeScanCode())));
    if (!keyCode && event->nativeVirtualKey() != 0) keyCode = platform::KeyTable::keyCodeForKeysym(event->nativeVirtualKey());
    if (!keyCode) keyCode = platform::KeyTable::keyCodeForQtKey(event->key());
    if (!keyCode) {
        QApplication::beep();
        Q_EMIT rejected();
        return;
    }
    if (!onCapture_) return;
    // The main shortcut is back before the new one is tried, so a refused
    // combination leaves the old one working.
    restoreGrabs();
    onCapture_(quint16(*keyCode), modifiers);
}

}  // namespace corvane
