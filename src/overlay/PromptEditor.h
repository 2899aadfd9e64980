#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace corvane {

// The editor of the improved prompt. Return accepts the text as typed when
// there is any (so Return cannot add a line break to a non-empty text), Escape
// cancels and Tab asks for a refinement; all three at once and consumed.
class PromptEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    struct Keys {
        std::function<void(const QString&)> onAccept;
        std::function<void()> onCancel;
        std::function<void()> onImproveRequest;
        // False while the slab is being dismissed: keys then do nothing.
        std::function<bool()> enabled;
    };

    explicit PromptEditor(Keys keys, QWidget* parent = nullptr);

    // Replaces the text without moving the caret to the start.
    void setTextKeepingCursor(const QString& text);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Keys keys_;
};

}  // namespace corvane
