#pragma once

#include <QCoroTask>
#include <QObject>

#include <expected>
#include <optional>

#include "data/ActivitySummary.h"
#include "data/ServiceError.h"

namespace corvane {

// The activity summary of the insights page. One per main shell, which loads
// it each time it is shown. Every assignment to a field is announced, equal
// or not.
class InsightsStore : public QObject {
    Q_OBJECT
public:
    explicit InsightsStore(QObject* parent = nullptr);

    const std::optional<ActivitySummary>& summary() const { return summary_; }
    bool isLoading() const { return isLoading_; }

    // Fills the summary, or clears it on any failure. Never fails.
    QCoro::Task<> load();

    // GET "/api/insights/summary" with the signed-in user's token.
    static QCoro::Task<std::expected<ActivitySummary, ServiceError>> fetchSummary();

Q_SIGNALS:
    void summaryChanged();
    void isLoadingChanged();

private:
    void setSummary(std::optional<ActivitySummary> summary);
    void setLoading(bool loading);

    std::optional<ActivitySummary> summary_;
    bool isLoading_ = false;
};

}  // namespace corvane
