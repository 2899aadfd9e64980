#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/Task.h"
#include "data/HistoryViewModel.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class CVButton;
class CVText;
class CVSpinner;

// The settings window's history tab: a spinner while nothing is known, the
// history-off or empty message, or the list with its count, "Refresh" and
// "Clear all". A failure text lies over the bottom edge. It loads its own
// model each time it is shown and stops that load when hidden.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    enum class State { firstLoad, historyOff, empty, list };

    // Takes `model` (owned from then on).
    explicit HistoryView(std::unique_ptr<HistoryViewModel> model, QWidget* parent = nullptr);
    ~HistoryView() override;

    HistoryViewModel& model() { return *model_; }
    State state() const;
    static State stateFor(const HistoryViewModel& model);
    // "1 item", "2 items", ..., "99 items", then "100+ items".
    static QString countText(qsizetype count);

    // For tests and screenshots.
    CVButton* refreshButton() const { return refresh_; }
    CVButton* clearAllButton() const { return clearAll_; }
    QString countLabelText() const;
    QString messageTitle() const;
    QString messageText() const;
    QString errorText() const;
    QList<class HistoryRow*> rows() const;

    QSize sizeHint() const override { return {640, 520}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    void placeError();
    void toggle(const QString& id);
    void startLoad();

    std::unique_ptr<HistoryViewModel> model_;
    QStackedLayout* pages_ = nullptr;
    CVSpinner* spinner_ = nullptr;
    QWidget* message_ = nullptr;
    QLabel* messageIcon_ = nullptr;
    CVText* messageTitle_ = nullptr;
    CVText* messageText_ = nullptr;
    QWidget* list_ = nullptr;
    CVText* count_ = nullptr;
    CVButton* refresh_ = nullptr;
    CVButton* clearAll_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> rowsHost_;
    CVText* error_ = nullptr;
    QWidget* errorBand_ = nullptr;
    CancelToken appearance_;
    bool rebuildQueued_ = false;
};

}  // namespace corvane
