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
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindowNotices* notices_ = nullptr;
};

}  // namespace corvane
