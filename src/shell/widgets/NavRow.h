#pragma once

#include "design/CVButton.h"

class QHBoxLayout;

namespace corvane {

class CVText;
class SymbolView;

// A navigation row: a symbol in a 20-point frame and a title, on the
// navigation row button style. While active the symbol takes the accent
// colour and the title the primary colour (both semibold when the row is
// set to bolden when active); otherwise both are secondary. Collapsed, the
// title goes and the symbol centres.
class NavRow : public CVButton {
    Q_OBJECT
public:
    struct Metrics {
        qreal symbolSize = 15;
        qreal titleSize = 15;
        int spacing = 11;
        QMargins padding{10, 9, 10, 9};
        bool semiboldWhenActive = true;
    };

    NavRow(const QString& symbolName, const QString& title, Metrics metrics, QWidget* parent = nullptr);

    bool isActive() const { return active_; }
    void setActive(bool active);
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    QString title() const;
    SymbolView* symbolView() const { return symbol_; }
    CVText* titleText() const { return title_; }

private:
    void restyle();

    Metrics metrics_;
    QHBoxLayout* row_;
    SymbolView* symbol_;
    CVText* title_;
    bool active_ = false;
    bool collapsed_ = false;
};

}  // namespace corvane
