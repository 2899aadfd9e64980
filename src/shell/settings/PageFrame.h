#pragma once

#include "pages/PageColumn.h"

namespace corvane {

class CVViewHeader;

// The frame of the account and settings pages: the main window's page
// column, 18 points apart, that starts with the page header.
class PageFrame : public pages::PageColumn {
    Q_OBJECT
public:
    PageFrame(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    CVViewHeader* header() const { return header_; }

private:
    CVViewHeader* header_;
};

}  // namespace corvane
