#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace corvane {

// A plain page with a heading and a line of explanation; the pages of the main
// window that are not built yet derive from it and add their one action.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& heading, const QString& explanation, QWidget* parent = nullptr);

protected:
    QVBoxLayout* column() const { return column_; }
    static QLabel* plainLabel(const QString& text, QWidget* parent);

private:
    QVBoxLayout* column_;
};

}  // namespace corvane
