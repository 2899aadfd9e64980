#pragma once

#include <QWidget>

namespace corvane {

class MainWindowNotices;

// The one main window. Closing it only hides it; its frame is remembered
// across runs under the autosave name "CorvaneMainWindow".
class CVMainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* frameAutosaveName = "CorvaneMainWindow";
    static constexpr int contentWidth = 1100;
    static constexpr int contentHeight = 720;
    static constexpr int minimumContentWidth = 940;
    static constexpr int minimumContentHeight = 640;

    explicit CVMainWindow(QWidget* content);

    // Restores the stored frame; false when none was stored (or it was unusable).
    bool restoreFrame();
    void saveFrame() const;

    // The notices strip above the content.
    MainWindowNotices* notices() const { return notices_; }

Q_SIGNALS:
    // The user closed the window (its close button, the window manager).
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Grows the minimum height by the notices' height, so a notice never
    // takes the content's room, as far as the screen allows.
    void makeRoomForNotices();

    MainWindowNotices* notices_ = nullptr;
    // What the notices add to the minimum height.
    int noticesRoom_ = 0;
};

}  // namespace corvane
