#pragma once

#include <QAbstractButton>

namespace corvane {

// A quick-suggestion chip of the memory editor: the label on a capsule, in the
// accent colour while selected and in the secondary colour otherwise, with the
// hover feedback of the icon buttons behind it.
class MemorySuggestionChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit MemorySuggestionChip(const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool selected_ = false;
    bool hovered_ = false;
};

}  // namespace corvane
