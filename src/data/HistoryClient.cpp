/*
 * Fetches, deletes, decodes and words the user's stored rewrites. The service calls share one
 * helper coroutine; the list call passes the answer's body to decodeListEnvelope, which builds the
 * items with Item::fromJson, and toJson writes the same keys so that an item can be read back. An
 * item keeps created_at as the text it received and parses it when a date is asked for, so a
 * malformed date does not fail decoding but gives an empty text later. The parsers and formatters
 * are statics built on first use.
 */
#include "data/HistoryClient.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <cmath>

#include "core/Scheduler.h"
#include "data/ServiceRequest.h"
#include "core/TextClusters.h"

namespace corvane::HistoryClient {

using namespace Qt::StringLiterals;

namespace {

// These code points each fit one UTF-16 unit, so testing single QChars is enough. For a CR LF pair
// the cut falls at the CR, which drops both.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Picks the largest unit that fits and truncates the amount: 5400 seconds gives 5400 / 3600 = 1,
// so "1 hr. ago". Months and years follow the calendar, the smaller units follow elapsed seconds.
QString relativeText(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);  // > 0: in the past
    const bool past = seconds >= 0;
    const QDateTime& earlier = past ? date : now;
    const QDateTime& later = past ? now : date;
    const qint64 span = std::llabs(seconds);

    // Whole calendar months between the two moments, in UTC.
    const QDateTime a = earlier.toUTC(), b = later.toUTC();
    // The difference of month numbers counts a month that has only begun, so it is lowered when
    // the later day or time has not caught up. January 31 to March 1 gives 2, then 1 because day 1
    // is before day 31.
    int months = (b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    if (months > 0 && (b.date().day() < a.date().day() || (b.date().day() == a.date().day() && b.time() < a.time())))
        --months;

    qint64 value;
    QString unit;
    if (span < 1) return u"now"_s;
    // Months are tested before weeks because their length varies: March 1 to March 31 is no whole
    // month, so its 30 days become 30 / 7 = 4 weeks. Likewise 23 months become 1 year.
    if (months >= 12) {
        value = months / 12;
        unit = u"yr."_s;
    } else if (months >= 1) {
        value = months;
        unit = u"mo."_s;
    } else if (span >= 7 * 86400) {
        value = span / (7 * 86400);
        unit = u"wk."_s;
    } else if (span >= 86400) {
        value = span / 86400;
        unit = value == 1 ? u"day"_s : u"days"_s;
    } else if (span >= 3600) {
        value = span / 3600;
        unit = u"hr."_s;
    } else if (span >= 60) {
        value = span / 60;
        unit = u"min."_s;
    } else {
        value = span;
        unit = u"sec."_s;
    }
    const QString amount = u"%1 %2"_s.arg(value).arg(unit);
    return past ? amount + u" ago"_s : u"in "_s + amount;
}

QString mediumDateFormat(const QLocale& locale) {
    // The long form without the weekday and with the short month name
    // ("dddd, MMMM d, yyyy" -> "MMM d, yyyy").
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The first alternative takes a weekday with the punctuation and space after it, the second
    // one that ends the format together with what precedes it, so no stray comma is left on either
    // side.
    static const QRegularExpression weekday(u"d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"_s);
    format.remove(weekday);
    format.replace(u"MMMM"_s, u"MMM"_s);
    return format.trimmed();
}

}  // namespace

// Stops at the first key that fails, in the order read here, and reports that key's error. The
// members are filled only after the last check, apart from the kind, and a failure returns no
// item.
json::Decoded<Item> Item::fromJson(const QJsonObject& obj) {
    Item item;
    auto id = json::requireString(obj, "id"_L1);
    if (!id) return std::unexpected(id.error());
    auto kind = json::requireString(obj, "kind"_L1);
    if (!kind) return std::unexpected(kind.error());
    // The match is exact, including case. A new kind must be added here and in kindText together,
    // or stored items would not read back as they were written.
    if (*kind == u"improve") item.kind = Kind::improve;
    else if (*kind == u"refine") item.kind = Kind::refine;
    else return std::unexpected(json::DecodeError{u"Cannot initialize Kind from invalid String value %1 for key \"kind\"."_s.arg(*kind)});
    auto intent = json::optionalString(obj, "intent"_L1);
    if (!intent) return std::unexpected(intent.error());
    auto model = json::requireString(obj, "model"_L1);
    if (!model) return std::unexpected(model.error());
    auto created = json::requireString(obj, "created_at"_L1);
    if (!created) return std::unexpected(created.error());
    auto input = json::requireString(obj, "input_text"_L1);
    if (!input) return std::unexpected(input.error());
    auto output = json::requireString(obj, "output_text"_L1);
    if (!output) return std::unexpected(output.error());
    auto title = json::optionalString(obj, "title"_L1);
    if (!title) return std::unexpected(title.error());
    item.id = *id;
    item.intent = *intent;
    item.model = *model;
    item.created_at = *created;
    item.input_text = *input;
    item.output_text = *output;
    item.title = *title;
    return item;
}

QJsonObject Item::toJson() const {
    QJsonObject obj{{u"id"_s, id},
                    {u"kind"_s, kindText(kind)},
                    {u"model"_s, model},
                    {u"created_at"_s, created_at},
                    {u"input_text"_s, input_text},
                    {u"output_text"_s, output_text}};
    // Leaving the key out keeps an absent text distinct from an empty one, which is written as ""
    // and comes back as a present value.
    if (intent) obj.insert(u"intent"_s, *intent);
    if (title) obj.insert(u"title"_s, *title);
    return obj;
}

QString Item::kindText(Kind kind) { return kind == Kind::refine ? u"refine"_s : u"improve"_s; }

// The two parsers accept disjoint forms, since one demands a fraction and the other refuses it, so
// at most one of them can succeed.
std::optional<QDateTime> Item::createdDate() const {
    if (auto d = isoFractionalFormatter().date(created_at)) return d;
    return isoFormatter().date(created_at);
}

QString Item::relativeCreatedText() const {
    // The wall time is in seconds; it is scaled and rounded to whole milliseconds before it
    // becomes a UTC date-time.
    return relativeCreatedText(QDateTime::fromMSecsSinceEpoch(std::llround(Scheduler::current().wallTime() * 1000.0), Qt::UTC));
}

QString Item::relativeCreatedText(const QDateTime& now) const {
    const auto date = createdDate();
    return date ? relativeText(*date, now) : QString();
}

QString Item::createdTimeText() const {
    const auto date = createdDate();
    return date ? timeFormatter().string(*date) : QString();
}

QString Item::displayTitle() const { return HistoryClient::displayTitle(title, input_text); }

QString displayTitle(const std::optional<QString>& title, const QString& inputText) {
    if (title && !title->isEmpty()) return *title;
    // Trimming comes before the search for a line break; otherwise a prompt that starts with blank
    // lines would have an empty first line and end up as "Untitled prompt".
    QString text = inputText.trimmed();
    const auto lineEnd = std::find_if(text.cbegin(), text.cend(), isLineBreak);
    text.truncate(lineEnd - text.cbegin());
    // The Unicode option lets \s match white space beyond ASCII, such as the no-break space.
    static const QRegularExpression blanks(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    text.replace(blanks, u" "_s);
    text = text.trimmed();
    if (text.isEmpty()) return u"Untitled prompt"_s;
    // A text of 48 passes whole, while one of 49 is cut to 45 plus the ellipsis.
    if (TextClusters::isShorterThan(text, 49)) return text;
    return TextClusters::left(text, 45) + QChar(0x2026);
}

// Covers the same fields as the defaulted operator==, so equal items get equal hashes for the same
// seed. A field added to Item is compared automatically but has to be added here by hand.
size_t qHash(const Item& item, size_t seed) {
    QtPrivate::QHashCombine combine;
    auto optionalHash = [&](size_t s, const std::optional<QString>& v) {
        // Mixing in the presence flag first makes an absent text and an empty one contribute
        // differently.
        s = combine(s, v.has_value());
        return v ? combine(s, *v) : s;
    };
    seed = combine(seed, item.id);
    seed = combine(seed, static_cast<int>(item.kind));
    seed = optionalHash(seed, item.intent);
    seed = combine(seed, item.model);
    seed = combine(seed, item.created_at);
    seed = combine(seed, item.input_text);
    seed = combine(seed, item.output_text);
    seed = optionalHash(seed, item.title);
    return seed;
}

json::Decoded<QList<Item>> decodeListEnvelope(const QByteArray& body) {
    auto obj = json::parseObject(body);
    if (!obj) return std::unexpected(obj.error());
    auto history = json::requireArray(*obj, "history"_L1);
    if (!history) return std::unexpected(history.error());
    QList<Item> items;
    items.reserve(history->size());
    for (qsizetype i = 0; i < history->size(); ++i) {
        const QJsonValue v = history->at(i);
        if (!v.isObject()) return std::unexpected(json::DecodeError{u"Expected an object at history[%1]."_s.arg(i)});
        auto item = Item::fromJson(v.toObject());
        // The index leads the reader to the bad entry: a fault in the third item starts with
        // "history[2]: ". The description is inserted last, so a "%1" inside it is not taken for a
        // placeholder.
        if (!item) return std::unexpected(json::DecodeError{u"history[%1]: %2"_s.arg(i).arg(item.error().description)});
        items.append(std::move(*item));
    }
    return items;
}

// The patterns check only the shape; the ranges are left to QDate, QTime and QTimeZone. February
// 30 fits the pattern but makes an invalid QDate and so gives no date.
std::optional<QDateTime> IsoParser::date(const QString& text) const {
    // Full date with dashes, "T", full time with colons, optional fraction,
    // then "Z" or an offset with a colon.
    static const QRegularExpression withFraction(
        u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d+)(Z|[+-]\\d{2}:\\d{2})$"_s);
    static const QRegularExpression plain(u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"_s);
    const auto m = (fractional_ ? withFraction : plain).match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    if (fractional_) {
        // Padding and cutting bring the fraction to milliseconds: "5" becomes "5000", then "500",
        // while "123456" is truncated to "123".
        const QString digits = (m.captured(7) + u"000"_s).left(3);
        msec = digits.toInt();
    }
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    // The fraction takes up group 7 in the longer pattern, which moves the zone to group 8.
    const QString zone = m.captured(fractional_ ? 8 : 7);
    int offset = 0;
    if (zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt(), minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // The offset is in seconds east of UTC: "+01:30" gives 5400 and "-01:30" gives -5400.
        // Converting to UTC then takes it off, so 10:20:30 at "+01:00" is returned as 09:20:30.
        offset = (hours * 3600 + minutes * 60) * (zone.front() == u'-' ? -1 : 1);
    }
    const QDateTime local(day, time, QTimeZone(offset));
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

// The format is worked out once here. The short time style leaves it empty because string() asks
// the locale for its own short form.
DateFormatter::DateFormatter(Style style, const QLocale& locale, const QTimeZone& zone)
    : style_(style), locale_(locale), zone_(zone) {
    if (style == Style::dayKey) format_ = u"yyyy-MM-dd"_s;
    else if (style == Style::mediumDate) format_ = mediumDateFormat(locale);
}

// Only day keys use the zone given at construction; the other styles convert to the system's local
// time at the moment of the call.
QString DateFormatter::string(const QDateTime& date) const {
    switch (style_) {
    case Style::dayKey: return locale_.toString(date.toTimeZone(zone_).date(), format_);
    case Style::mediumDate: return locale_.toString(date.toLocalTime().date(), format_);
    case Style::shortTime: return locale_.toString(date.toLocalTime().time(), QLocale::ShortFormat);
    }
    return {};
}

const IsoParser& isoFractionalFormatter() {
    static const IsoParser parser(true);
    return parser;
}

const IsoParser& isoFormatter() {
    static const IsoParser parser(false);
    return parser;
}

// QLocale() takes the application's default locale, so QLocale::setDefault has to run before the
// first call to have an effect here. The same holds for the two formatters below.
const DateFormatter& dayKeyFormatter() {
    static const DateFormatter f(DateFormatter::Style::dayKey, QLocale(), QTimeZone::systemTimeZone());
    return f;
}

const DateFormatter& mediumDateFormatter() {
    static const DateFormatter f(DateFormatter::Style::mediumDate, QLocale(), QTimeZone::systemTimeZone());
    return f;
}

const DateFormatter& timeFormatter() {
    static const DateFormatter f(DateFormatter::Style::shortTime, QLocale(), QTimeZone::systemTimeZone());
    return f;
}

namespace {
// The parameters are taken by value because a coroutine may resume after the caller's arguments
// are gone; the copies live in its frame.
QCoro::Task<std::expected<HttpResponse, ServiceError>> call(QByteArray method, QStringList segments, CancelToken cancel) {
    ServiceRequest request;
    request.method = std::move(method);
    request.segments = std::move(segments);
    request.cancel = std::move(cancel);
    co_return co_await ServiceRequest::send(std::move(request));
}
}  // namespace

// Service failures pass through as they are, and a body that does not decode is wrapped in a
// ServiceError, so callers handle one error type.
QCoro::Task<std::expected<QList<Item>, ServiceError>> list(CancelToken cancel) {
    QStringList path{u"api"_s, u"history"_s};
    auto answer = co_await call("GET", std::move(path), std::move(cancel));
    if (!answer) co_return std::unexpected(answer.error());
    auto items = decodeListEnvelope(answer->body);
    if (!items) co_return std::unexpected(ServiceError(items.error()));
    co_return std::move(*items);
}

QCoro::Task<std::expected<void, ServiceError>> deleteItem(QString id, CancelToken cancel) {
    QStringList path{u"api"_s, u"history"_s, id};
    auto answer = co_await call("DELETE", std::move(path), std::move(cancel));
    if (!answer) co_return std::unexpected(answer.error());
    co_return std::expected<void, ServiceError>{};
}

// Differs from deleteItem only by the missing id segment in the path. A successful answer's body
// is not read in either call.
QCoro::Task<std::expected<void, ServiceError>> deleteAll(CancelToken cancel) {
    QStringList path{u"api"_s, u"history"_s};
    auto answer = co_await call("DELETE", std::move(path), std::move(cancel));
    if (!answer) co_return std::unexpected(answer.error());
    co_return std::expected<void, ServiceError>{};
}

}  // namespace corvane::HistoryClient
