#pragma once

#include <QWidget>

namespace corvane {

class CVText;
class IconTile;

// The page the accessibility, sign-in and practice steps share, centred top
// to bottom: the icon tile, the title (26 bold), the subtitle (13.5,
// secondary, at most 420 wide) and the step's body, `spacing` apart.
class OnboardingStepPage : public QWidget {
    Q_OBJECT
public:
    OnboardingStepPage(const QString& symbolName, const QString& title, const QString& subtitle, QWidget* body,
                       int spacing = 14, QWidget* parent = nullptr);

    IconTile* iconTile() const { return icon_; }
    CVText* titleText() const { return title_; }
    CVText* subtitleText() const { return subtitle_; }
    QWidget* body() const { return body_; }

private:
    IconTile* icon_;
    CVText* title_;
    CVText* subtitle_;
    QWidget* body_;
};

}  // namespace corvane
