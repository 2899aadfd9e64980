#pragma once

#include <QWidget>

class QVBoxLayout;

namespace corvane {

class CVText;

// The title block at the top of a page: the title (23 bold, tracking -0.5)
// over the subtitle (13 regular, secondary), a spacer of at least 12 and the
// trailing accessory (may be none), its first line of text on the title's
// baseline (a view without text stands on it).
class CVViewHeader : public QWidget {
    Q_OBJECT
public:
    CVViewHeader(const QString& title, const QString& subtitle, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    CVText* titleText() const { return title_; }
    CVText* subtitleText() const { return subtitle_; }
    QWidget* accessory() const { return accessory_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void alignBaselines();
    void scheduleAlignment();

    CVText* title_;
    CVText* subtitle_;
    QWidget* accessory_;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* accessoryColumn_ = nullptr;
    bool alignmentPending_ = false;
};

}  // namespace corvane
