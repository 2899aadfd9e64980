#pragma once

#include <QWidget>

namespace corvane {

// One keyboard key as a small rounded cap ("Ctrl", "Space", "K").
class CVKeyCap : public QWidget {
    Q_OBJECT
public:
    explicit CVKeyCap(const QString& label, QWidget* parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

}  // namespace corvane
