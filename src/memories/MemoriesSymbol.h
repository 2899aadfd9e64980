#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace corvane {

// One system symbol of the memories page at the size of a font, tinted with
// the tertiary style of the look in force when it paints (so it follows a
// switch between light and dark while the page is open).
class MemoriesSymbol : public QWidget {
    Q_OBJECT
public:
    MemoriesSymbol(const QString& symbolName, const QFont& font, QWidget* parent = nullptr);

    QString symbolName() const { return symbolName_; }
    // The tint it paints with now.
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
    qreal side_;
    qreal stroke_;
};

}  // namespace corvane
