#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

#include "account/AccessToken.h"
#include "account/ModelTier.h"
#include "capture/AttachmentReference.h"
#include "capture/ImprovementCache.h"
#include "capture/ImprovementError.h"
#include "capture/ImprovementResult.h"
#include "core/HttpSession.h"
#include "core/Log.h"
#include "core/Task.h"

namespace corvane {

// The client of "/api/improve" and "/api/improve/refine". Improve answers are
// served from the cache when they can be; refine answers never are.
class ImprovementClient {
public:
    // An ImprovementError, or a transport error passed through unchanged
    // (offline, host not found, cancelled) for the caller to map.
    using Failure = std::variant<ImprovementError, TransportError>;

    struct ImproveInput {
        QString text;  // as captured, not trimmed
        AttachmentList attachments;
        std::optional<QString> sourceBundleId;
        std::optional<QString> sourceURL;
        std::optional<QString> windowTitle;
        std::optional<QString> transformInstruction;
        std::optional<QString> customInstructions;
        std::optional<ModelTier> modelTier;
        // Cancelling aborts the request; an answer that arrives anyway is
        // neither returned nor cached.
        CancelToken cancel;
    };
    struct ImproveOutput {
        ImprovementResult result;
        bool cached = false;
    };

    struct RefineInput {
        QString original;
        std::optional<QString> improved;
        std::optional<QString> instructions;
        QHash<QString, QString> answers;
        AttachmentList attachments;
        std::optional<ModelTier> modelTier;
        CancelToken cancel;  // as for improve
    };
    struct RefineOutput {
        QString prompt;
        std::optional<Explanation> explanation;
    };

    static ImprovementClient& shared();

    // `tokens` defaults to the app's access-token provider.
    explicit ImprovementClient(ImprovementCache& cache, AccessTokenProvider tokens = {}, double timeout = 30.0);

    QCoro::Task<std::expected<ImproveOutput, Failure>> improve(ImproveInput input);
    QCoro::Task<std::expected<RefineOutput, Failure>> refine(RefineInput input);

    // Request bodies, exposed for tests and benchmarks.
    static QJsonObject improveBody(const ImproveInput& input, ModelTier tier);
    static QJsonObject refineBody(const RefineInput& input, ModelTier tier);

    // "Retry-After" as strtod reads it in the C locale, whole text consumed;
    // only finite values >= 0 count (no hex forms, NaN or infinity).
    static std::optional<double> parseRetryAfter(const QByteArray& header);

    double timeout() const { return timeout_; }
    ImprovementCache& cache() { return cache_; }

private:
    // Posts `body` to `path`; the 2xx answer on success.
    QCoro::Task<std::expected<HttpResponse, Failure>> post(QString path, QJsonObject body, CancelToken cancel);
    QCoro::Task<std::optional<QString>> token();

    Log log_{"improve"};
    ImprovementCache& cache_;
    AccessTokenProvider tokens_;
    double timeout_;
};

}  // namespace corvane
