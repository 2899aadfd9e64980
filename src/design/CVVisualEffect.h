#pragma once

#include <QWidget>

#include "design/Theme.h"

namespace corvane {

// A backing surface of the desktop's window material. In a translucent window
// that the compositor blurs behind it is a translucent tint (the blurred
// desktop shows through); otherwise the opaque tint.
class CVVisualEffect : public QWidget {
    Q_OBJECT
public:
    // Values keep the numbering of the system material and blending kinds.
    enum class Material { WindowBackground = 12, HudWindow = 13, UnderWindowBackground = 21, Popover = 6, Sidebar = 7 };
    enum class Blending { BehindWindow = 0, WithinWindow = 1 };
    enum class State { FollowsWindow = 0, Active = 1, Inactive = 2 };

    explicit CVVisualEffect(Material material = Material::UnderWindowBackground,
                            Blending blending = Blending::BehindWindow, QWidget* parent = nullptr);

    Material material() const { return material_; }
    Blending blending() const { return blending_; }
    State state() const { return state_; }
    void setMaterial(Material material);
    void setBlending(Blending blending);
    void setState(State state);

    // The material's colour: opaque, or translucent when `translucent`.
    static QColor materialColor(Material material, ColorScheme scheme, bool translucent);
    // Whether `widget`'s window shows a blurred desktop behind it right now.
    static bool canBeTranslucent(const QWidget* widget);
    static void paintMaterial(QPainter& painter, const QRectF& rect, Material material, const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material material_;
    Blending blending_;
    State state_ = State::Active;
};

}  // namespace corvane
