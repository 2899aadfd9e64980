#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

// An empty background widget that hands the top-level window it ends up in,
// once, to `configure`. The hand-over is deferred to a later turn of the event
// loop, so it happens after the window around it has been built; while the
// widget is in no window yet nothing happens, and being put into one (or shown)
// tries again.
class WindowAccessor : public QWidget {
    Q_OBJECT
public:
    explicit WindowAccessor(std::function<void(QWidget* window)> configure, QWidget* parent = nullptr);

    bool isConfigured() const { return configured_; }

protected:
    bool event(QEvent* event) override;

private:
    void scheduleConfigure();
    void configureOnce();

    std::function<void(QWidget*)> configure_;
    bool configured_ = false;
};

}  // namespace corvane
