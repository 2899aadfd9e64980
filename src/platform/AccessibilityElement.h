#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

typedef struct _AtspiAccessible AtspiAccessible;

namespace corvane::platform {

// A text range in UTF-16 code units (location and length), the unit the rest
// of the app uses. AT-SPI's character offsets are converted at this edge.
struct TextRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// An accessible object by its address on the accessibility bus: plain values,
// safe to hand to another thread.
struct AccessibleAddress {
    QString busName;
    QString path;

    bool isNull() const { return busName.isEmpty() || path.isEmpty() || path == nullPath(); }
    static QString nullPath() { return QStringLiteral("/org/a11y/atspi/null"); }
    friend bool operator==(const AccessibleAddress&, const AccessibleAddress&) = default;
};

inline size_t qHash(const AccessibleAddress& address, size_t seed = 0) {
    return qHashMulti(seed, address.busName, address.path);
}

// One accessible object of another application over AT-SPI. Holds its own
// reference to the proxy object, so a copy stays safe to use after the target
// element (or its whole application) went away: every read then answers none
// and every write false. Every call is bounded by AtspiSession's timeout.
class AccessibilityElement {
public:
    AccessibilityElement() = default;
    // Takes a new reference of `object` (which may be null).
    explicit AccessibilityElement(AtspiAccessible* object);
    // Takes over the caller's reference.
    static AccessibilityElement adopt(AtspiAccessible* object);
    AccessibilityElement(const AccessibilityElement& other);
    AccessibilityElement(AccessibilityElement&& other) noexcept;
    AccessibilityElement& operator=(AccessibilityElement other) noexcept;
    ~AccessibilityElement();

    // The desktop (whose children are the applications); null without a bus.
    static AccessibilityElement desktop();
    // The application object of a process; null when it exposes none.
    static AccessibilityElement applicationOfProcess(qint64 processId);

    bool isNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    AtspiAccessible* handle() const { return object_; }

    // Same object of the same application.
    friend bool operator==(const AccessibilityElement& a, const AccessibilityElement& b);

    // -- reads (none when the call fails, times out or the value is absent) --
    std::optional<int> role() const;          // AtspiRole
    std::optional<QString> roleName() const;  // "entry", "text", "push button", ...
    std::optional<QString> name() const;
    std::optional<QString> description() const;
    // An object attribute the toolkit offers ("help-text", "filename", ...).
    std::optional<QString> attribute(const QString& key) const;
    // All object attributes in one call.
    std::optional<QHash<QString, QString>> attributes() const;
    std::optional<qint64> processId() const;
    AccessibilityElement parent() const;
    // At most `limit` children (all when negative).
    std::optional<QList<AccessibilityElement>> children(int limit = -1) const;
    // Breadth-first search of this element and its descendants for the first
    // one that matches, visiting at most `budget` elements (decreased as it
    // goes). Subtrees of elements that are not showing are skipped.
    AccessibilityElement findDescendant(const std::function<bool(const AccessibilityElement&)>& match,
                                        int& budget) const;
    // State checks read the state set once per call.
    bool hasState(int atspiState) const;
    bool isFocused() const;
    bool isAlive() const;  // the object still answers (its role can be read)

    // Text (the element's whole value); none when the element has no text.
    std::optional<QString> text() const;
    // The selected text; empty when nothing is selected.
    std::optional<QString> selectedText() const;
    // The first selection, or the caret as an empty range when nothing is
    // selected; UTF-16 units.
    std::optional<TextRange> selectedTextRange() const;
    // The selected text and its range together, in fewer calls than the two
    // above; empty text (and an empty range) when nothing is selected.
    struct Selection {
        QString text;
        TextRange range;
        QString whole;  // the element's whole text (empty when nothing is selected)
    };
    std::optional<Selection> selection() const;
    std::optional<int> caretOffset() const;
    // An attribute of the document this element is (e.g. "DocURL" / "URI").
    std::optional<QString> documentAttribute(const QString& name) const;

    // Asks once per application what reads of its text depend on (how its
    // toolkit counts offsets), so that the first read does not wait for it.
    void prepareForReading() const;

    // -- writes (true when the target accepted) --
    bool isEditable() const;
    bool setTextContents(const QString& value) const;
    // Replaces the current selection (or inserts at the caret when nothing is
    // selected) with `value`.
    bool replaceSelectedText(const QString& value) const;
    bool setSelectedTextRange(TextRange range) const;
    // Replaces the text in `range` (UTF-16 units) with `value`, whatever the
    // selection is now.
    bool replaceTextRange(TextRange range, const QString& value) const;

    // The bus name of the owning application (for diagnostics and bookkeeping).
    QString busName() const;
    // Where the object lives on the bus (null for a null element).
    AccessibleAddress address() const;

private:
    AtspiAccessible* object_ = nullptr;
};

}  // namespace corvane::platform
