#include "platform/AccessibilityElement.h"

#include <atspi/atspi.h>

#include <QElapsedTimer>

#include "platform/AtspiSession.h"
#include "platform/TextOffsets.h"

namespace corvane::platform {
namespace {

QString busNameOf(AtspiAccessible* object) {
    if (!object) return {};
    const AtspiObject* base = ATSPI_OBJECT(object);
    if (!base->app || !base->app->bus_name) return {};
    return QString::fromUtf8(base->app->bus_name);
}

// An object whose application left the bus (libatspi drops the connection
// of an application that went away; its cached values would still answer).
bool isDefunct(AtspiAccessible* object) {
    const AtspiObject* base = ATSPI_OBJECT(object);
    return !base->app || !base->app->bus;
}

// Bounds one libatspi call: refuses to start when the session is down or the
// application recently timed out, and remembers a call that ran into the
// timeout so the next ones do not wait again.
class Call {
public:
    // A call the bus itself answers (not the application) is made even while
    // the application is skipped.
    enum class AnsweredBy { application, bus };
    explicit Call(AtspiAccessible* object, AnsweredBy by = AnsweredBy::application) : object_(object) {
        allowed_ = object && AtspiSession::ensure() && !isDefunct(object) &&
                   (by == AnsweredBy::bus || !AtspiSession::isUnresponsive(busNameOf(object)));
        timer_.start();
    }
    ~Call() {
        if (error) {
            // A failure that took (nearly) the whole timeout is a target that does not answer.
            if (timer_.elapsed() >= AtspiSession::callTimeout() * 8 / 10)
                AtspiSession::markUnresponsive(busNameOf(object_));
            g_error_free(error);
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool allowed() const { return allowed_; }
    bool failed() const { return error != nullptr; }

    GError* error = nullptr;

private:
    AtspiAccessible* object_;
    bool allowed_ = false;
    QElapsedTimer timer_;
};

std::optional<QString> takeString(gchar* value) {
    if (!value) return std::nullopt;
    QString out = QString::fromUtf8(value);
    g_free(value);
    return out;
}

// One string property read through `getter`.
std::optional<QString> readString(AtspiAccessible* object, gchar* (*getter)(AtspiAccessible*, GError**)) {
    Call call(object);
    if (!call.allowed()) return std::nullopt;
    gchar* value = getter(object, &call.error);
    if (call.failed()) {
        g_free(value);
        return std::nullopt;
    }
    return takeString(value);
}

template <typename Iface>
struct IfaceRef {
    Iface* ptr = nullptr;
    ~IfaceRef() {
        if (ptr) g_object_unref(ptr);
    }
    explicit operator bool() const { return ptr != nullptr; }
};

std::optional<QString> textBetween(AtspiText* text, int start, int end) {
    Call call(ATSPI_ACCESSIBLE(text));
    if (!call.allowed()) return std::nullopt;
    gchar* value = atspi_text_get_text(text, start, end, &call.error);
    if (call.failed()) {
        g_free(value);
        return std::nullopt;
    }
    return takeString(value).value_or(QString());
}

std::optional<QString> fullText(AtspiText* text) {
    // -1 reads to the end.
    auto value = textBetween(text, 0, -1);
    if (!value || !value->isEmpty()) return value;
    // GTK 4 answers an empty text for -1: the length says whether there is more.
    Call call(ATSPI_ACCESSIBLE(text));
    if (!call.allowed()) return value;
    const int count = atspi_text_get_character_count(text, &call.error);
    if (call.failed() || count <= 0) return value;
    return textBetween(text, 0, count);
}

bool askCountsUtf16(AtspiAccessible* object) {
    GError* error = nullptr;
    AtspiAccessible* application = atspi_accessible_get_application(object, &error);
    if (error) g_clear_error(&error);
    if (!application) return false;
    gchar* name = atspi_accessible_get_toolkit_name(application, &error);
    if (error) g_error_free(error);
    g_object_unref(application);
    const bool qt = name && g_ascii_strncasecmp(name, "qt", 2) == 0;
    g_free(name);
    return qt;
}

// Qt's AT-SPI bridge counts offsets in UTF-16 units, not characters; the
// toolkit name tells. Finding the application object costs a round trip per
// level above the element, so the answer is kept per application (its
// connection on the bus, and libatspi's object for it).
bool countsUtf16(AtspiAccessible* object) {
    const AtspiObject* base = ATSPI_OBJECT(object);
    if (!base->app || !base->app->bus_name) return askCountsUtf16(object);
    static QHash<QString, bool> known;
    const QString key = QString::fromUtf8(base->app->bus_name) + QLatin1Char('@') +
                        QString::number(reinterpret_cast<quintptr>(base->app), 16);
    if (const auto it = known.constFind(key); it != known.constEnd()) return it.value();
    const bool qt = askCountsUtf16(object);
    known.insert(key, qt);
    return qt;
}

int toUtf16(AtspiAccessible* object, const QString& text, int offset) {
    return countsUtf16(object) ? qBound(0, offset, static_cast<int>(text.size())) : utf16FromCharacterOffset(text, offset);
}

int fromUtf16(AtspiAccessible* object, const QString& text, int offset) {
    return countsUtf16(object) ? qBound(0, offset, static_cast<int>(text.size())) : characterFromUtf16Offset(text, offset);
}

struct CharacterSelection {
    int start = 0;
    int end = 0;
    bool any = false;
};

std::optional<CharacterSelection> firstSelection(AtspiText* text) {
    CharacterSelection out;
    {
        Call call(ATSPI_ACCESSIBLE(text));
        if (!call.allowed()) return std::nullopt;
        const int count = atspi_text_get_n_selections(text, &call.error);
        if (call.failed()) return std::nullopt;
        if (count <= 0) return out;
    }
    Call call(ATSPI_ACCESSIBLE(text));
    if (!call.allowed()) return std::nullopt;
    AtspiRange* range = atspi_text_get_selection(text, 0, &call.error);
    if (call.failed() || !range) {
        g_free(range);
        return std::nullopt;
    }
    out.start = qMin(range->start_offset, range->end_offset);
    out.end = qMax(range->start_offset, range->end_offset);
    out.any = out.end > out.start;
    g_free(range);
    return out;
}

std::optional<int> caretCharacter(AtspiText* text) {
    Call call(ATSPI_ACCESSIBLE(text));
    if (!call.allowed()) return std::nullopt;
    const int offset = atspi_text_get_caret_offset(text, &call.error);
    if (call.failed() || offset < 0) return std::nullopt;
    return offset;
}

}  // namespace

AccessibilityElement::AccessibilityElement(AtspiAccessible* object) : object_(object) {
    if (object_) g_object_ref(object_);
}

AccessibilityElement AccessibilityElement::adopt(AtspiAccessible* object) {
    AccessibilityElement element;
    element.object_ = object;
    return element;
}

AccessibilityElement AccessibilityElement::desktop() {
    if (!AtspiSession::ensure()) return {};
    return adopt(atspi_get_desktop(0));
}

AccessibilityElement AccessibilityElement::applicationOfProcess(qint64 processId) {
    const auto applications = desktop().children();
    if (!applications) return {};
    for (const AccessibilityElement& application : *applications)
        if (application.processId() == processId) return application;
    return {};
}

AccessibilityElement::AccessibilityElement(const AccessibilityElement& other) : AccessibilityElement(other.object_) {}

AccessibilityElement::AccessibilityElement(AccessibilityElement&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
}

AccessibilityElement& AccessibilityElement::operator=(AccessibilityElement other) noexcept {
    std::swap(object_, other.object_);
    return *this;
}

AccessibilityElement::~AccessibilityElement() {
    if (object_) g_object_unref(object_);
}

bool operator==(const AccessibilityElement& a, const AccessibilityElement& b) {
    if (a.object_ == b.object_) return true;
    if (!a.object_ || !b.object_) return false;
    const AtspiObject* x = ATSPI_OBJECT(a.object_);
    const AtspiObject* y = ATSPI_OBJECT(b.object_);
    return qstrcmp(x->path, y->path) == 0 && a.busName() == b.busName();
}

QString AccessibilityElement::busName() const {
    return busNameOf(object_);
}

AccessibleAddress AccessibilityElement::address() const {
    if (!object_ || !ATSPI_OBJECT(object_)->path) return {};
    return {busNameOf(object_), QString::fromUtf8(ATSPI_OBJECT(object_)->path)};
}

std::optional<int> AccessibilityElement::role() const {
    Call call(object_);
    if (!call.allowed()) return std::nullopt;
    const AtspiRole value = atspi_accessible_get_role(object_, &call.error);
    if (call.failed()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<QString> AccessibilityElement::roleName() const {
    return readString(object_, &atspi_accessible_get_role_name);
}

std::optional<QString> AccessibilityElement::name() const {
    return readString(object_, &atspi_accessible_get_name);
}

std::optional<QString> AccessibilityElement::description() const {
    return readString(object_, &atspi_accessible_get_description);
}

std::optional<QString> AccessibilityElement::attribute(const QString& key) const {
    const auto all = attributes();
    if (!all) return std::nullopt;
    const auto it = all->constFind(key);
    if (it == all->constEnd()) return std::nullopt;
    return it.value();
}

std::optional<QHash<QString, QString>> AccessibilityElement::attributes() const {
    Call call(object_);
    if (!call.allowed()) return std::nullopt;
    GHashTable* table = atspi_accessible_get_attributes(object_, &call.error);
    if (call.failed() || !table) {
        if (table) g_hash_table_unref(table);
        return std::nullopt;
    }
    QHash<QString, QString> out;
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value))
        out.insert(QString::fromUtf8(static_cast<const gchar*>(key)), QString::fromUtf8(static_cast<const gchar*>(value)));
    g_hash_table_unref(table);
    return out;
}

std::optional<qint64> AccessibilityElement::processId() const {
    // The bus knows the process of every connection: an application that
    // does not answer still tells whose it is.
    Call call(object_, Call::AnsweredBy::bus);
    if (!call.allowed()) return std::nullopt;
    const guint pid = atspi_accessible_get_process_id(object_, &call.error);
    if (call.failed() || pid == 0) return std::nullopt;
    return static_cast<qint64>(pid);
}

AccessibilityElement AccessibilityElement::parent() const {
    Call call(object_);
    if (!call.allowed()) return {};
    AtspiAccessible* value = atspi_accessible_get_parent(object_, &call.error);
    if (call.failed()) {
        if (value) g_object_unref(value);
        return {};
    }
    return adopt(value);
}

std::optional<QList<AccessibilityElement>> AccessibilityElement::children(int limit) const {
    int count = 0;
    {
        Call call(object_);
        if (!call.allowed()) return std::nullopt;
        count = atspi_accessible_get_child_count(object_, &call.error);
        if (call.failed() || count < 0) return std::nullopt;
    }
    if (limit >= 0) count = qMin(count, limit);
    QList<AccessibilityElement> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Call call(object_);
        if (!call.allowed()) return std::nullopt;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &call.error);
        if (call.failed()) {
            if (child) g_object_unref(child);
            continue;
        }
        if (child) out.append(adopt(child));
    }
    return out;
}

AccessibilityElement AccessibilityElement::findDescendant(
    const std::function<bool(const AccessibilityElement&)>& match, int& budget) const {
    QList<AccessibilityElement> queue{*this};
    while (!queue.isEmpty() && budget > 0) {
        AccessibilityElement node = queue.takeFirst();
        --budget;
        if (match(node)) return node;
        // Hidden subtrees hold neither keyboard focus nor the visible document.
        if (node.object_ != object_ && !node.hasState(ATSPI_STATE_SHOWING)) continue;
        const auto children = node.children();
        if (!children) continue;
        for (const AccessibilityElement& child : *children) queue.append(child);
    }
    return {};
}

bool AccessibilityElement::hasState(int atspiState) const {
    Call call(object_);
    if (!call.allowed()) return false;
    AtspiStateSet* set = atspi_accessible_get_state_set(object_);
    if (!set) return false;
    const bool present = atspi_state_set_contains(set, static_cast<AtspiStateType>(atspiState));
    g_object_unref(set);
    return present;
}

bool AccessibilityElement::isFocused() const {
    return hasState(ATSPI_STATE_FOCUSED);
}

bool AccessibilityElement::isAlive() const {
    // A gone application's objects still answer their cached role; libatspi
    // marks them defunct.
    return role().has_value() && !hasState(ATSPI_STATE_DEFUNCT);
}

std::optional<QString> AccessibilityElement::text() const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return std::nullopt;
    return fullText(iface.ptr);
}

std::optional<QString> AccessibilityElement::selectedText() const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return std::nullopt;
    const auto selection = firstSelection(iface.ptr);
    if (!selection) return std::nullopt;
    if (!selection->any) return QString();
    Call call(object_);
    if (!call.allowed()) return std::nullopt;
    gchar* value = atspi_text_get_text(iface.ptr, selection->start, selection->end, &call.error);
    if (call.failed()) {
        g_free(value);
        return std::nullopt;
    }
    return takeString(value).value_or(QString());
}

std::optional<TextRange> AccessibilityElement::selectedTextRange() const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return std::nullopt;
    const auto value = fullText(iface.ptr);
    if (!value) return std::nullopt;
    const auto selection = firstSelection(iface.ptr);
    if (!selection) return std::nullopt;
    if (selection->any) {
        const int start = toUtf16(object_, *value, selection->start);
        const int end = toUtf16(object_, *value, selection->end);
        return TextRange{start, end - start};
    }
    const auto caret = caretCharacter(iface.ptr);
    if (!caret) return std::nullopt;
    return TextRange{toUtf16(object_, *value, *caret), 0};
}

std::optional<AccessibilityElement::Selection> AccessibilityElement::selection() const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return std::nullopt;
    const auto selection = firstSelection(iface.ptr);
    if (!selection) return std::nullopt;
    if (!selection->any) return Selection{};
    const auto value = fullText(iface.ptr);
    if (!value) return std::nullopt;
    const int start = toUtf16(object_, *value, selection->start);
    const int end = toUtf16(object_, *value, selection->end);
    return Selection{value->mid(start, end - start), TextRange{start, end - start}, *value};
}

void AccessibilityElement::prepareForReading() const {
    if (object_ && !isDefunct(object_) && !AtspiSession::isUnresponsive(busNameOf(object_))) countsUtf16(object_);
}

std::optional<int> AccessibilityElement::caretOffset() const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return std::nullopt;
    const auto value = fullText(iface.ptr);
    const auto caret = caretCharacter(iface.ptr);
    if (!value || !caret) return std::nullopt;
    return toUtf16(object_, *value, *caret);
}

std::optional<QString> AccessibilityElement::documentAttribute(const QString& name) const {
    if (!object_) return std::nullopt;
    IfaceRef<AtspiDocument> iface{atspi_accessible_get_document_iface(object_)};
    if (!iface) return std::nullopt;
    Call call(object_);
    if (!call.allowed()) return std::nullopt;
    QByteArray key = name.toUtf8();
    gchar* value = atspi_document_get_document_attribute_value(iface.ptr, key.data(), &call.error);
    if (call.failed()) {
        g_free(value);
        return std::nullopt;
    }
    auto out = takeString(value);
    if (out && out->isEmpty()) return std::nullopt;
    return out;
}

bool AccessibilityElement::isEditable() const {
    if (!object_) return false;
    IfaceRef<AtspiEditableText> iface{atspi_accessible_get_editable_text_iface(object_)};
    return static_cast<bool>(iface);
}

bool AccessibilityElement::setTextContents(const QString& value) const {
    if (!object_) return false;
    IfaceRef<AtspiEditableText> iface{atspi_accessible_get_editable_text_iface(object_)};
    if (!iface) return false;
    Call call(object_);
    if (!call.allowed()) return false;
    const QByteArray utf8 = value.toUtf8();
    const gboolean ok = atspi_editable_text_set_text_contents(iface.ptr, utf8.constData(), &call.error);
    return !call.failed() && ok;
}

namespace {

// Deletes characters [start, end) (none when equal) and inserts `value` at start.
bool deleteAndInsert(AtspiAccessible* object, AtspiEditableText* editable, int start, int end, const QString& value) {
    if (end > start) {
        Call call(object);
        if (!call.allowed()) return false;
        const gboolean ok = atspi_editable_text_delete_text(editable, start, end, &call.error);
        if (call.failed() || !ok) return false;
    }
    if (value.isEmpty()) return true;
    Call call(object);
    if (!call.allowed()) return false;
    const QByteArray utf8 = value.toUtf8();
    // The length argument: Qt reads it in UTF-16 units, GTK in bytes.
    const int length = countsUtf16(object) ? static_cast<int>(value.size()) : static_cast<int>(utf8.size());
    const gboolean ok = atspi_editable_text_insert_text(editable, start, utf8.constData(), length, &call.error);
    return !call.failed() && ok;
}

}  // namespace

bool AccessibilityElement::replaceSelectedText(const QString& value) const {
    if (!object_) return false;
    IfaceRef<AtspiEditableText> editable{atspi_accessible_get_editable_text_iface(object_)};
    IfaceRef<AtspiText> text{atspi_accessible_get_text_iface(object_)};
    if (!editable || !text) return false;
    const auto selection = firstSelection(text.ptr);
    if (!selection) return false;
    if (selection->any) return deleteAndInsert(object_, editable.ptr, selection->start, selection->end, value);
    const auto caret = caretCharacter(text.ptr);
    if (!caret) return false;
    return deleteAndInsert(object_, editable.ptr, *caret, *caret, value);
}

bool AccessibilityElement::replaceTextRange(TextRange range, const QString& value) const {
    if (!object_) return false;
    IfaceRef<AtspiEditableText> editable{atspi_accessible_get_editable_text_iface(object_)};
    IfaceRef<AtspiText> text{atspi_accessible_get_text_iface(object_)};
    if (!editable || !text) return false;
    const auto whole = fullText(text.ptr);
    if (!whole) return false;
    const int start = fromUtf16(object_, *whole, range.location);
    const int end = fromUtf16(object_, *whole, range.location + qMax(0, range.length));
    return deleteAndInsert(object_, editable.ptr, start, qMax(start, end), value);
}

bool AccessibilityElement::setSelectedTextRange(TextRange range) const {
    if (!object_) return false;
    IfaceRef<AtspiText> iface{atspi_accessible_get_text_iface(object_)};
    if (!iface) return false;
    const auto value = fullText(iface.ptr);
    if (!value) return false;
    const int start = fromUtf16(object_, *value, range.location);
    const int end = fromUtf16(object_, *value, range.location + qMax(0, range.length));
    if (end <= start) {
        Call call(object_);
        if (!call.allowed()) return false;
        const gboolean ok = atspi_text_set_caret_offset(iface.ptr, start, &call.error);
        return !call.failed() && ok;
    }
    int count = 0;
    {
        Call call(object_);
        if (!call.allowed()) return false;
        count = atspi_text_get_n_selections(iface.ptr, &call.error);
        if (call.failed()) return false;
    }
    Call call(object_);
    if (!call.allowed()) return false;
    const gboolean ok = count > 0 ? atspi_text_set_selection(iface.ptr, 0, start, end, &call.error)
                                  : atspi_text_add_selection(iface.ptr, start, end, &call.error);
    return !call.failed() && ok;
}

}  // namespace corvane::platform
