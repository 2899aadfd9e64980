#pragma once

#include <QWidget>

#include <functional>

#include "design/Theme.h"

namespace corvane {

// Plain text in a design font and a colour chosen per scheme when painting.
// Wraps at word boundaries up to maxLines (0: no limit) and ends the last line
// with "…" when text is left over; one line never wraps. Never reads markup.
class CVText : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;
    static ColorRole primaryStyle();
    static ColorRole secondaryStyle();
    static ColorRole tertiaryStyle();

    explicit CVText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as shown and read: without the mnemonic mark when it shows one.
    QString shownText() const;
    // For the title of a button whose label this text is: "&Verify" shows
    // "Verify" with the V underlined (Alt+V presses the button).
    void setShowsMnemonic(bool shows);
    void setColorRole(ColorRole role);
    QColor color(ColorScheme scheme) const { return role_(scheme); }
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);
    void setLineSpacing(qreal spacing);
    void setAlignment(Qt::Alignment alignment);
    // For an error or status line: a screen reader speaks each new text as
    // soon as it shows, and the text again whenever the line is shown.
    void setAnnounced(bool announced) { announced_ = announced; }

    // The lines shown at `width`, after wrapping and eliding.
    QStringList visibleLines(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal lineHeight() const;
    void announceIfShown();

    QString text_;
    ColorRole role_;
    int maxLines_ = 1;
    qreal lineSpacing_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool announced_ = false;
    bool showsMnemonic_ = false;
};

}  // namespace corvane
