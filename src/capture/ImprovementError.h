#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Everything the improve road can report. No text of its own: the overlay
// chooses the words for each case.
class ImprovementError {
public:
    enum class Kind { rateLimited, server, notSignedIn, noTextSelected, accessibilityDenied, timeout };

    static ImprovementError rateLimited(QString code, QString message, std::optional<double> retryAfter) {
        ImprovementError e(Kind::rateLimited);
        e.code_ = std::move(code);
        e.message_ = std::move(message);
        e.retryAfter_ = retryAfter;
        return e;
    }
    static ImprovementError server(int status, std::optional<QString> message = std::nullopt) {
        ImprovementError e(Kind::server);
        e.status_ = status;
        e.message_ = std::move(message);
        return e;
    }
    static ImprovementError notSignedIn() { return ImprovementError(Kind::notSignedIn); }
    static ImprovementError noTextSelected() { return ImprovementError(Kind::noTextSelected); }
    static ImprovementError accessibilityDenied() { return ImprovementError(Kind::accessibilityDenied); }
    static ImprovementError timeout() { return ImprovementError(Kind::timeout); }

    Kind kind() const { return kind_; }
    // rateLimited
    const QString& code() const { return code_; }
    std::optional<double> retryAfter() const { return retryAfter_; }
    // rateLimited (always set) and server (optional)
    const std::optional<QString>& message() const { return message_; }
    // server
    int status() const { return status_; }

    // Case and payloads, field by field; retry-after compares numerically.
    friend bool operator==(const ImprovementError& a, const ImprovementError& b) {
        if (a.kind_ != b.kind_) return false;
        switch (a.kind_) {
        case Kind::rateLimited:
            if (a.code_ != b.code_ || a.message_ != b.message_) return false;
            if (a.retryAfter_.has_value() != b.retryAfter_.has_value()) return false;
            return !a.retryAfter_ || *a.retryAfter_ == *b.retryAfter_;
        case Kind::server: return a.status_ == b.status_ && a.message_ == b.message_;
        default: return true;
        }
    }

    // Short English name for logs ("rateLimited", "server(500)").
    QString debugName() const;

private:
    explicit ImprovementError(Kind k) : kind_(k) {}
    Kind kind_;
    QString code_;
    std::optional<QString> message_;
    std::optional<double> retryAfter_;
    int status_ = 0;
};

}  // namespace corvane
