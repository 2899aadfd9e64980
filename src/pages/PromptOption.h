#pragma once

#include <QAbstractButton>

namespace corvane {

// One choice of the prompt page's option rows (output style, model): a
// rounded tile with a title, a check mark while selected and a caption that
// wraps, at least `minimumHeight` tall. Selected tiles take the accent colour;
// a dimmed tile draws everything at 55 %. Disabled tiles ignore clicks.
class PromptOption : public QAbstractButton {
    Q_OBJECT
public:
    PromptOption(const QString& title, const QString& caption, int minimumHeight, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString caption() const { return caption_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isDimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int captionHeight(int width) const;

    QString title_;
    QString caption_;
    int minimumHeight_;
    bool selected_ = false;
    bool dimmed_ = false;
    bool hovered_ = false;
};

}  // namespace corvane
