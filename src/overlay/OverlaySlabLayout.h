#pragma once

#include <QObject>

#include <optional>

namespace corvane {

// The overlay's geometry shared by the window controller (the only writer),
// the resize handles and the slab view. Lives as long as the controller, so a
// width or height the user chose carries over to the next overlay.
class OverlaySlabLayout : public QObject {
    Q_OBJECT
public:
    explicit OverlaySlabLayout(QObject* parent = nullptr) : QObject(parent) {}

    double width() const { return width_; }
    // The slab height of the user's last resize drag; none until the first.
    const std::optional<double>& manualHeight() const { return manualHeight_; }
    bool isInteractivelyResizing() const { return isInteractivelyResizing_; }

    void setWidth(double value) {
        if (width_ == value) return;
        width_ = value;
        Q_EMIT widthChanged();
    }
    void setManualHeight(const std::optional<double>& value) {
        if (manualHeight_ == value) return;
        manualHeight_ = value;
        Q_EMIT manualHeightChanged();
    }
    void setInteractivelyResizing(bool value) {
        if (isInteractivelyResizing_ == value) return;
        isInteractivelyResizing_ = value;
        Q_EMIT isInteractivelyResizingChanged();
    }

Q_SIGNALS:
    void widthChanged();
    void manualHeightChanged();
    void isInteractivelyResizingChanged();

private:
    double width_ = 640;
    std::optional<double> manualHeight_;
    bool isInteractivelyResizing_ = false;
};

}  // namespace corvane
