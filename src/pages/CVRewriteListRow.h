#pragma once

#include <QWidget>

#include <functional>

#include "data/HistoryClient.h"

namespace corvane {

class AnimatedValue;
class CVAppMark;
class CVButton;
class CVRowHoverModifier;
class CVText;

// One stored rewrite in a list: its monogram (Im or Rf), title and time, three
// lines of the improved text, the start of the input, and two small buttons
// that copy the improved text and open the details. A click anywhere on the
// text opens the details too. The buttons show at half strength until the
// pointer is over the row.
class CVRewriteListRow : public QWidget {
    Q_OBJECT
public:
    CVRewriteListRow(HistoryClient::Item item, std::function<void()> onOpen,
                     QString openIcon = QStringLiteral("arrow.up.right.square"), QWidget* parent = nullptr);

    const HistoryClient::Item& item() const { return item_; }
    bool isHovered() const { return hovered_; }
    bool isCopied() const { return copied_; }

    // Puts only the improved text on the clipboard and shows the check mark
    // for 1.4 s.
    void copyImproved();

    static constexpr double copiedSeconds = 1.4;
    static QString monogram(HistoryClient::Item::Kind kind);

    // The parts, for the list's own use and for tests.
    CVAppMark* monogramTile() const { return monogram_; }
    QWidget* textColumn() const { return textColumn_; }
    CVText* titleText() const { return title_; }
    CVText* timeText() const { return time_; }
    CVText* previewText() const { return preview_; }
    CVText* sourceText() const { return source_; }
    CVButton* copyButton() const { return copyButton_; }
    CVButton* openButton() const { return openButton_; }
    QWidget* buttons() const { return buttons_; }
    qreal buttonsOpacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered);
    void setCopied(bool copied);

    HistoryClient::Item item_;
    std::function<void()> onOpen_;
    bool hovered_ = false;
    bool copied_ = false;
    bool pressInText_ = false;

    CVRowHoverModifier* hover_;
    CVAppMark* monogram_;
    QWidget* textColumn_;
    CVText* title_;
    CVText* time_;
    CVText* preview_;
    CVText* source_;
    QWidget* buttons_;
    CVButton* copyButton_;
    CVButton* openButton_;
    AnimatedValue* buttonsStrength_;
};

}  // namespace corvane
