/*
 * Clears a window's background through widget attributes, palette and flags, and logs its state
 * before and after so that the two can be compared. The tree is dumped before anything changes, so
 * the dump shows the widgets as they were handed in. The small helpers turn widget state into the
 * text of those lines, and both public functions write through the same logger.
 */
#include "design/WindowTransparency.h"

#include <QPalette>
#include <QWidget>

#include "core/Log.h"
#include "design/CVVisualEffect.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log l("window");
    return l;
}

// The class name without its namespace ("CVVisualEffect").
QString classText(const QWidget* widget) {
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    // With no colon in the name lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Judged from settings, not from what gets painted. A translucent top-level widget is not opaque
// whatever else is set; after that WA_OpaquePaintEvent decides, and last an auto-filled
// background, whose colour must have alpha 255: 254 already counts as not opaque.
bool isOpaque(const QWidget* widget) {
    if (widget->isWindow() && widget->testAttribute(Qt::WA_TranslucentBackground)) return false;
    if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) return true;
    return widget->autoFillBackground() && widget->palette().color(widget->backgroundRole()).alpha() == 255;
}

QString backgroundText(const QWidget* widget) {
    if (widget->isWindow() && widget->testAttribute(Qt::WA_TranslucentBackground)) return QStringLiteral("clear");
    return widget->palette().color(widget->backgroundRole()).name(QColor::HexArgb);
}

// Window levels in the numbering the tags' readers know: 0 normal, 3 floating.
long levelOf(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0; }

QString frameText(const QWidget* widget) {
    const QRect g = widget->geometry();
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

}  // namespace

void dumpViewTree(const QWidget* view, int depth, const QString& tag) {
    if (!view) {
        log().info(QStringLiteral("[%1] contentView is nil").arg(tag));
        return;
    }
    const QString indent(depth * 2, QLatin1Char(' '));
    const QString layer = view->autoFillBackground()
                              ? QStringLiteral("layerBG=") + view->palette().color(view->backgroundRole()).name(QColor::HexArgb)
                              : QStringLiteral("layerBG=nil");
    log().info(QStringLiteral("[%1] %2%3 frame=%4 %5 opaque=%6 hidden=%7")
                   .arg(tag, indent, classText(view), frameText(view), layer,
                        boolText(isOpaque(view)), boolText(view->isHidden())));
    for (QObject* child : view->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Child windows such as dialogs are QObject children too, but surfaces of their own, so
        // they are left out.
        if (widget && !widget->isWindow()) dumpViewTree(widget, depth + 1, tag);
    }
}

void makeWindowTransparent(QWidget* window, bool handleEffects, const QString& tag) {
    if (!window) {
        log().info(QStringLiteral("[%1] contentView is nil").arg(tag));
        return;
    }
    log().info(QStringLiteral("[%1] before: class=%2 opaque=%3 bg=%4 level=%5 styleMask=%6")
                   .arg(tag, classText(window), boolText(isOpaque(window)),
                        backgroundText(window))
                   .arg(levelOf(window))
                   .arg(static_cast<qulonglong>(window->windowFlags().toInt())));
    dumpViewTree(window, 0, tag);

    // Read now because setWindowFlag leaves the widget hidden, after which the answer would be
    // lost.
    const bool wasVisible = window->isVisible();
    window->setAttribute(Qt::WA_TranslucentBackground, true);
    window->setAttribute(Qt::WA_NoSystemBackground, true);
    window->setAutoFillBackground(false);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    window->setPalette(palette);
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Changing flags re-creates the native window; show it again if it was up.
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        if (wasVisible) window->show();
    }

    if (handleEffects) {
        // Looks at direct children only; an effect nested deeper stays as it is.
        for (QObject* child : window->children()) {
            auto* effect = qobject_cast<CVVisualEffect*>(child);
            if (!effect || effect->isWindow()) continue;
            log().info(QStringLiteral("[%1] hiding NSVisualEffectView material=%2")
                           .arg(tag)
                           .arg(static_cast<long>(effect->material())));
            effect->setHidden(true);
        }
        // Hiding the window itself would take its content along, so here the effect is changed
        // instead.
        if (auto* self = qobject_cast<CVVisualEffect*>(window)) {
            log().info(QStringLiteral("[%1] contentView itself is NSVisualEffectView material=%2 \u2014 switching to clear material")
                           .arg(tag)
                           .arg(static_cast<long>(self->material())));
            self->setMaterial(CVVisualEffect::Material::UnderWindowBackground);
            self->setBlending(CVVisualEffect::Blending::BehindWindow);
            self->setState(CVVisualEffect::State::Inactive);
        }
    }
    // For a top-level widget this reads opaque=false bg=clear, since both helpers test the
    // translucent attribute first.
    log().info(QStringLiteral("[%1] after: opaque=%2 bg=%3").arg(tag, boolText(isOpaque(window)), backgroundText(window)));
}

}  // namespace corvane
