#pragma once

#include <QWidget>

#include <optional>

#include "overlay/OverlayViewModel.h"

class QLabel;

namespace corvane {

class LoadingStatusTitle;
class StageIconView;

// The slab's header: the stage icon, the title (the typed loading status
// while loading), the key hint and the detected intent's chip. Pressing
// anywhere on it drags the panel (open-hand cursor); its texts let the press
// through.
class OverlayHeader : public QWidget {
    Q_OBJECT
public:
    explicit OverlayHeader(QWidget* parent = nullptr);

    // Lays the header out anew for `stage`; a notice takes the key hint's place.
    void showStage(const OverlayViewModel::ImproveStage& stage, const std::optional<QString>& transformName,
                   bool reduceMotion, const std::optional<QString>& notice = std::nullopt);
    // The desktop's reduced-motion switch changed while a stage shows: the
    // loading title and the icon's pulse follow it at once.
    void setReduceMotion(bool reduceMotion);

    StageIconView* stageIcon() const { return stageIcon_; }
    LoadingStatusTitle* loadingTitle() const { return loadingTitle_; }
    QString titleText() const;
    QString hintText() const;
    std::optional<QString> intentChipText() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    StageIconView* stageIcon_ = nullptr;
    LoadingStatusTitle* loadingTitle_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* chip_ = nullptr;
    bool loading_ = false;
    // Without a window system that moves windows, the header follows the mouse.
    bool manual_ = false;
    QPoint pressOffset_;
};

}  // namespace corvane
