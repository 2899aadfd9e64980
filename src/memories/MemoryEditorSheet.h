#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace corvane {

class CVButton;
class CVText;
class CVToggle;
class MemorySuggestionChip;

// The sheet in which a memory's instruction is written, for adding and for
// editing alike. It keeps the text to `maxChars` user-perceived characters,
// offers the quick suggestions as chips that insert or remove their text, and
// hands the trimmed instruction and the switch to `onSave`. It never touches
// the store: its owner decides what Save, Delete and closing do.
class MemoryEditorSheet : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QString subtitle;  // empty: no second line
        QString initialContent;
        bool initialEnabled = true;
        std::function<void()> onDismiss;  // none: the sheet closes its own window
        std::function<void()> onDelete;   // none: no Delete button
        std::function<void(const QString& instruction, bool enabled)> onSave;
        int maxChars = 1000;
    };

    explicit MemoryEditorSheet(Config config, QWidget* parent = nullptr);

    QString content() const;
    // Replaces the text as typing or pasting would (the limit applies).
    void setContent(const QString& text);
    bool switchValue() const;
    void setSwitchValue(bool on);
    const QSet<QString>& selectedSuggestionIds() const { return selected_; }

    // The trimmed text is not empty.
    bool canSave() const;
    // "12/1000".
    QString counterText() const;
    // "Save" for a title starting with "Edit", else "Add".
    QString primaryTitle() const;

    // Close button and Cancel: onDismiss, or closing the window without it.
    void closeSheet();
    // The primary button: onSave with the trimmed text and the switch, then close.
    void save();
    // Runs `action`, then closes.
    void runThenDismiss(const std::function<void()>& action);
    // A chip's tap: inserts the suggestion's text, or removes it again.
    void toggleSuggestion(const QString& suggestionId);

    QPlainTextEdit* editor() const { return editor_; }
    CVButton* primaryButton() const { return primary_; }
    CVButton* cancelButton() const { return cancel_; }
    CVButton* closeButton() const { return closeButton_; }
    CVButton* deleteButton() const { return delete_; }  // null without onDelete
    CVToggle* enabledToggle() const { return toggle_; }
    MemorySuggestionChip* chip(const QString& suggestionId) const;
    CVText* counter() const { return counter_; }

    QSize sizeHint() const override;

private:
    // The editor's text and placeholder colours of the look in force.
    void applyEditorColors();
    // The editor's text with paragraph breaks as line feeds.
    QString editorText() const;
    void limitContent();
    void syncDerived();

    Config config_;
    QSet<QString> selected_;
    bool limiting_ = false;
    // The last text put in by setContent, and how the editor gave it back.
    QString placed_;
    std::optional<QString> placedShown_;

    QPlainTextEdit* editor_ = nullptr;
    CVText* counter_ = nullptr;
    CVToggle* toggle_ = nullptr;
    CVButton* primary_ = nullptr;
    CVButton* cancel_ = nullptr;
    CVButton* closeButton_ = nullptr;
    CVButton* delete_ = nullptr;
    QList<MemorySuggestionChip*> chips_;
};

}  // namespace corvane
