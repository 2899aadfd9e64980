#pragma once

#include <QWidget>

namespace corvane {

class CVText;

// The title block at the top of a page: the title (23 bold, tracking -0.5)
// over the subtitle (13 regular, secondary), a spacer of at least 12 and the
// trailing accessory (may be none).
class CVViewHeader : public QWidget {
    Q_OBJECT
public:
    CVViewHeader(const QString& title, const QString& subtitle, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    CVText* titleText() const { return title_; }
    CVText* subtitleText() const { return subtitle_; }
    QWidget* accessory() const { return accessory_; }

private:
    CVText* title_;
    CVText* subtitle_;
    QWidget* accessory_;
};

}  // namespace corvane
