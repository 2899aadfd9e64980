#include "design/CVLogoMark.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QWindow>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>
#include <memory>

#include "design/DesignResources.h"

namespace corvane {

CVLogoMark::CVLogoMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CVLogoMark::setLogoSize(qreal size) {
    size_ = size;
    updateGeometry();
    update();
}

QSize CVLogoMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void CVLogoMark::paint(QPainter& painter, const QRectF& rect) {
    initDesignResources();
    static QSvgRenderer renderer(QStringLiteral(":/images/AppLogoTile.svg"));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, rect);
    painter.restore();
}

namespace {

// Draws the tile at whatever size is asked, when it is first asked: the app
// sits in the tray for hours without a window, and a window takes its icon
// when it is made. Each size drawn is kept for the other windows asking in
// the same turn of the event loop (all of them when the icon is set), then
// let go: the sizes a window manager is offered come to about 360 KB, and
// the server keeps its own copy with each window.
class LogoIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        CVLogoMark::paint(*painter, QRectF(rect));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
        if (const auto drawn = drawn_->constFind(key); drawn != drawn_->cend()) return *drawn;
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        if (size.isEmpty()) return pixmap;
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        if (drawn_->isEmpty()) {
            QTimer::singleShot(0, qApp, [drawn = std::weak_ptr<QHash<quint64, QPixmap>>(drawn_)] {
                if (const auto held = drawn.lock()) held->clear();
            });
        }
        drawn_->insert(key, pixmap);
        return pixmap;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Window managers pick the nearest of these.
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new LogoIconEngine; }
    QString key() const override { return QStringLiteral("CVLogoMark"); }

private:
    std::shared_ptr<QHash<quint64, QPixmap>> drawn_ = std::make_shared<QHash<quint64, QPixmap>>();
};

// Watches the app's events until a window is first shown.
class FirstWindowWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || done_) return false;
        Qt::WindowFlags flags;
        if (object->isWindowType())
            flags = static_cast<QWindow*>(object)->flags();
        else if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            flags = static_cast<QWidget*>(object)->windowFlags();
        else
            return false;
        // A window the window manager never takes in (the tray's icon in an
        // XEmbed tray) shows no icon anywhere.
        if (flags & Qt::BypassWindowManagerHint) return false;
        // Every window takes the application's icon, those already made too,
        // this one before its show maps it.
        done_ = true;
        QApplication::setWindowIcon(CVLogoMark::applicationIcon());
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

QIcon CVLogoMark::applicationIcon() { return QIcon(new LogoIconEngine); }

void CVLogoMark::setApplicationIconWithFirstWindow() {
    if (!qApp || !QApplication::windowIcon().isNull()) return;
    qApp->installEventFilter(new FirstWindowWatch(qApp));
}

void CVLogoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal side = std::min<qreal>(size_, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

}  // namespace corvane
