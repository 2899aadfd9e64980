#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QDate>
#include <QWidget>

#include <functional>

#include "core/Scheduler.h"
#include "data/HistoryClient.h"

class QVBoxLayout;

namespace corvane {

namespace pages {
class Divider;
class PageColumn;
}  // namespace pages
class SymbolView;
class CVButton;
class CVCardStyle;
class CVText;
class CVViewHeader;
class HistoryViewModel;
class CVSpinner;

// The history page: the user's stored rewrites grouped by calendar day,
// newest day first, with their count and "Clear all"; or one card while the
// history first loads, when history is off, and when there is nothing yet.
// It follows the model's published state and never loads it; a row's open
// action hands the row's item to onOpenHistory.
class CVHistoryView : public QWidget {
    Q_OBJECT
public:
    using Item = HistoryClient::Item;
    using OpenHandler = std::function<void(const Item&)>;
    enum class State { firstLoad, historyOff, empty, list };

    CVHistoryView(HistoryViewModel& model, OpenHandler onOpenHistory, QWidget* parent = nullptr);
    ~CVHistoryView() override;

    static State stateFor(const HistoryViewModel& model);
    State state() const;
    // "1 rewrite", "2 rewrites", ..., "99 rewrites", then "100+ rewrites".
    static QString countLabel(qsizetype count);

    // Items of one calendar day in list order, under the day's "yyyy-MM-dd"
    // key (the raw created_at text when it is no date) and its title:
    // "Today", "Yesterday", the medium date, or "Unknown date".
    struct DayGroup {
        QString key;
        QString title;
        QList<Item> items;
    };
    // Groups in descending key order; `now` decides what is today.
    static QList<DayGroup> dayGroups(const QList<Item>& items, const QDateTime& now);

    // Starts one clear of the whole history; every press starts its own.
    void clearAll();

    // The parts, for tests and screenshots.
    CVViewHeader* header() const { return header_; }
    bool countCapsuleShown() const;
    QString countCapsuleText() const;
    CVButton* clearAllButton() const { return clearAll_; }
    QString stateCardTitle() const;
    QString stateCardSubtitle() const;
    bool stateCardShowsSpinner() const;
    // The error line under the list; empty when not shown.
    QString errorText() const;
    struct Section {
        CVText* title;
        QList<QWidget*> rows;
        QList<pages::Divider*> dividers;
    };
    QList<Section> sections() const { return sections_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildSections();
    // Titles the sections again when the local day has changed.
    void scheduleNextDay(const QDateTime& now);
    void buildStateCard(QWidget* parent);
    void buildList(QWidget* parent);

    HistoryViewModel& model_;
    OpenHandler onOpenHistory_;
    Scheduler::TimerId nextDayTimer_ = 0;
    QDate builtForDay_;

    pages::PageColumn* page_ = nullptr;
    CVViewHeader* header_ = nullptr;
    QWidget* capsule_ = nullptr;
    CVText* capsuleText_ = nullptr;

    CVCardStyle* stateCard_ = nullptr;
    CVSpinner* spinner_ = nullptr;
    SymbolView* stateSymbol_ = nullptr;
    CVText* stateTitle_ = nullptr;
    CVText* stateSubtitle_ = nullptr;

    QWidget* list_ = nullptr;
    QVBoxLayout* sectionsLayout_ = nullptr;
    QPointer<QWidget> sectionsHost_;
    CVButton* clearAll_ = nullptr;
    CVText* error_ = nullptr;
    QList<Section> sections_;
};

}  // namespace corvane
