#pragma once

#include <QWidget>

#include <functional>

#include "data/HistoryClient.h"

class QMouseEvent;

namespace corvane {

class CVButton;

// One stored rewrite in the settings window's history list: its title, age and
// a chevron; collapsed, two lines of the improved text; expanded, the captured
// and the improved text with copy buttons, and a delete button. A click
// anywhere outside the buttons expands or collapses it.
class HistoryRow : public QWidget {
    Q_OBJECT
public:
    HistoryRow(HistoryClient::Item item, bool expanded, std::function<void()> onToggle, std::function<void()> onDelete,
               QWidget* parent = nullptr);

    const HistoryClient::Item& item() const { return item_; }
    bool isExpanded() const { return expanded_; }

    // "Improve" or "Refine", then " — " and the intent when there is one.
    static QString titleText(const HistoryClient::Item& item);
    // "writing.email" -> "writing · email"; other intents unchanged.
    static QString intentText(const QString& intent);

    CVButton* chevronButton() const { return chevron_; }
    CVButton* deleteButton() const { return delete_; }
    QList<CVButton*> copyButtons() const { return copyButtons_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* section(const QString& label, const QString& text);

    HistoryClient::Item item_;
    bool expanded_;
    std::function<void()> onToggle_;
    std::function<void()> onDelete_;
    CVButton* chevron_ = nullptr;
    CVButton* delete_ = nullptr;
    QList<CVButton*> copyButtons_;
    bool pressed_ = false;
};

}  // namespace corvane
