#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <expected>
#include <optional>

#include "core/Json.h"
#include "core/Task.h"
#include "data/ServiceError.h"

namespace corvane {

// The service's record of the user's rewrites: list, delete one, delete all.
// Also the home of one stored rewrite (Item) and of the title and date rules
// every window uses to show one.
namespace HistoryClient {

struct Item {
    enum class Kind { improve, refine };

    QString id;
    Kind kind = Kind::improve;
    std::optional<QString> intent;
    QString model;
    QString created_at;
    QString input_text;
    QString output_text;
    std::optional<QString> title;

    // Strict: the six required keys must be text, "kind" one of "improve" and
    // "refine"; "intent" and "title" may be missing or null; other keys are ignored.
    static json::Decoded<Item> fromJson(const QJsonObject& obj);
    // Every field under its key; absent "intent" and "title" are left out.
    QJsonObject toJson() const;

    static QString kindText(Kind kind);

    // `created_at` read as an internet date-time, with fractional seconds first,
    // then without; absent when it is neither.
    std::optional<QDateTime> createdDate() const;
    // "5 min. ago", "2 days ago", ... relative to now (the Scheduler's wall
    // clock); empty when the date cannot be read.
    QString relativeCreatedText() const;
    QString relativeCreatedText(const QDateTime& now) const;
    // The creation time in the locale's short time form; empty when the date
    // cannot be read.
    QString createdTimeText() const;
    // The row title: the service's title when it has a non-empty one, else the
    // first line of the prompt with its white space collapsed, 48 characters
    // at most (45 and "…" beyond), or "Untitled prompt".
    QString displayTitle() const;

    friend bool operator==(const Item&, const Item&) = default;
};

size_t qHash(const Item& item, size_t seed = 0);

// Title rule on its own, for callers that only have the texts.
QString displayTitle(const std::optional<QString>& title, const QString& inputText);

// Body of the list answer: {"history": [Item...]}.
json::Decoded<QList<Item>> decodeListEnvelope(const QByteArray& body);

// Parsers of `created_at`: internet date-time ("2025-03-01T10:20:30Z",
// "+01:00" zones) with, resp. without, fractional seconds.
class IsoParser {
public:
    explicit IsoParser(bool fractional) : fractional_(fractional) {}
    std::optional<QDateTime> date(const QString& text) const;

private:
    bool fractional_;
};

// Date texts in a locale (and, for day keys, a time zone) fixed when made.
class DateFormatter {
public:
    enum class Style { dayKey, mediumDate, shortTime };
    DateFormatter(Style style, const QLocale& locale, const QTimeZone& zone);
    QString string(const QDateTime& date) const;

private:
    Style style_;
    QLocale locale_;
    QTimeZone zone_;
    QString format_;
};

// The shared parsers and formatters, made on first use with the locale and
// time zone current at that moment, then reused.
const IsoParser& isoFractionalFormatter();
const IsoParser& isoFormatter();
const DateFormatter& dayKeyFormatter();      // "yyyy-MM-dd" in the time zone of first use
const DateFormatter& mediumDateFormatter();  // "Mar 1, 2025"
const DateFormatter& timeFormatter();        // "3:07 PM"

// Service calls. Fail with ServiceError (see ServiceRequest); the list fails
// as a whole when any item does not decode.
QCoro::Task<std::expected<QList<Item>, ServiceError>> list(CancelToken cancel = {});
QCoro::Task<std::expected<void, ServiceError>> deleteItem(QString id, CancelToken cancel = {});
QCoro::Task<std::expected<void, ServiceError>> deleteAll(CancelToken cancel = {});

}  // namespace HistoryClient
}  // namespace corvane
