#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "data/ActivitySummary.h"

namespace corvane {

namespace pages {
class PageColumn;
class RoundedPanel;
}  // namespace pages
class CVButton;
class CVCountUp;
class CVKeyCap;
class CVText;
class CVViewHeader;
class InsightsStore;

// The insights page: how many prompts the user sharpened in the chosen period
// (a count that runs up), three tiles (today, this week, active days) and a
// card of insights still to come; a loading line while the summary loads and
// an empty state without activity. It reads the store the main window loads
// and never loads it itself; its one state is the chosen period.
class CVInsightsView : public QWidget {
    Q_OBJECT
public:
    enum class Content { data, loading, empty };

    CVInsightsView(InsightsStore& insights, QString period, QStringList periodKeys, QWidget* parent = nullptr);
    ~CVInsightsView() override;

    static Content contentFor(const std::optional<ActivitySummary>& summary, bool isLoading);
    Content content() const;
    // "This week": last7Days; "All time": total; anything else: last30Days.
    static qint64 headlineCount(const ActivitySummary& summary, const QString& period);

    QString period() const { return period_; }
    void selectPeriod(const QString& key);

    // The parts, for tests and screenshots; the data parts are null unless the data view shows.
    CVViewHeader* header() const { return header_; }
    bool pillsShown() const;
    QList<CVButton*> pills() const { return pills_; }
    CVCountUp* count() const { return count_; }
    QString headlineCaption() const;
    // The tiles' labels and shown values, in order.
    QList<QPair<QString, QString>> tiles() const;
    QStringList emptyStateCaps() const;
    QString placeholderTitle() const;

private:
    void refresh();
    void buildDataView();
    void updateDataView();
    void buildLoading();
    void buildEmpty();
    void updatePills();

    InsightsStore& insights_;
    QString period_;
    QStringList periodKeys_;

    pages::PageColumn* page_ = nullptr;
    CVViewHeader* header_ = nullptr;
    QWidget* pillTrack_ = nullptr;
    QList<CVButton*> pills_;
    QList<pages::RoundedPanel*> pillBacks_;
    QList<CVText*> pillLabels_;

    QPointer<QWidget> dataView_;
    CVCountUp* count_ = nullptr;
    CVText* caption_ = nullptr;
    QList<QPair<CVText*, CVCountUp*>> tiles_;
    QWidget* loading_ = nullptr;
    QWidget* empty_ = nullptr;
    CVText* emptyTitle_ = nullptr;
    QList<CVKeyCap*> emptyCaps_;
};

}  // namespace corvane
