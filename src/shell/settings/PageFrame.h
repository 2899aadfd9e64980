#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace corvane {

class CVViewHeader;

// The frame of the account and settings pages: a vertical scroll view with
// its bar shown, holding a column 18 points apart, at most 1000 points wide
// and pinned to the leading edge, that starts with the page header.
class PageFrame : public QScrollArea {
    Q_OBJECT
public:
    PageFrame(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    CVViewHeader* header() const { return header_; }
    // Add the page's content here, below the header.
    QVBoxLayout* column() const { return column_; }

private:
    CVViewHeader* header_;
    QVBoxLayout* column_;
};

}  // namespace corvane
