/*
 * Fetches the activity summary and publishes it together with a loading flag. load() raises the
 * flag, waits for fetchSummary, stores the outcome and lowers the flag last, so listeners see the
 * new summary before loading ends. A failed load replaces an earlier summary with none.
 */
#include "data/InsightsStore.h"

#include <QPointer>

#include "data/ServiceRequest.h"

namespace corvane {

using namespace Qt::StringLiterals;

InsightsStore::InsightsStore(QObject* parent) : QObject(parent) {}

QCoro::Task<> InsightsStore::load() {
    QPointer<InsightsStore> self(this);
    setLoading(true);
    auto result = co_await fetchSummary();
    // The store may be destroyed during the wait, so this test precedes any use of its members.
    if (!self) co_return;
    // Failures are neither shown nor logged: the page shows its empty state.
    setSummary(result ? std::optional<ActivitySummary>(*result) : std::nullopt);
    setLoading(false);
}

QCoro::Task<std::expected<ActivitySummary, ServiceError>> InsightsStore::fetchSummary() {
    ServiceRequest request;
    request.segments = {u"api"_s, u"insights"_s, u"summary"_s};
    auto answer = co_await ServiceRequest::send(std::move(request));
    if (!answer) co_return std::unexpected(answer.error());
    auto summary = ActivitySummary::decode(answer->body);
    if (!summary) co_return std::unexpected(ServiceError(summary.error()));
    co_return *summary;
}

void InsightsStore::setSummary(std::optional<ActivitySummary> summary) {
    summary_ = summary;
    Q_EMIT summaryChanged();
}

void InsightsStore::setLoading(bool loading) {
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

}  // namespace corvane
