#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace corvane {

// Groups action buttons. Without system glass it is the content unchanged: a
// plain row with `spacing`.
class GlassActionContainer : public QWidget {
    Q_OBJECT
public:
    explicit GlassActionContainer(qreal spacing = 8, QWidget* parent = nullptr);
    QHBoxLayout* contentLayout() const { return layout_; }

private:
    QHBoxLayout* layout_;
};

}  // namespace corvane
