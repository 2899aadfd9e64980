#pragma once

#include <functional>

#include "data/HistoryClient.h"
#include "design/CVSolidModalSlabStyle.h"

namespace corvane {

namespace pages {
class CopyFeedback;
class SelectableText;
}  // namespace pages
class CVButton;
class CVIntentChip;
class CVRewriteKindBadge;
class CVText;

// One stored rewrite in full on a 720 by 500 slab: its title and age, kind
// and intent, the improved text and the prompt it came from, each with a copy
// button, and a close button. The main window shows it over a dimmed backdrop.
class CVHistoryDetailSheet : public CVSolidModalSlabStyle {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 720;
    static constexpr int sheetHeight = 500;
    static constexpr double copiedSeconds = 1.6;

    // `onDismiss` closes the sheet; without one the close button emits dismissRequested().
    explicit CVHistoryDetailSheet(HistoryClient::Item item, std::function<void()> onDismiss = {},
                                  QWidget* parent = nullptr);
    ~CVHistoryDetailSheet() override;

    const HistoryClient::Item& item() const { return item_; }

    void copyImproved();
    void copyOriginal();
    void dismiss();
    bool copiedImproved() const;
    bool copiedOriginal() const;

    // The parts, for tests and screenshots.
    CVText* titleText() const { return title_; }
    CVText* relativeText() const { return relative_; }
    CVText* timeText() const { return time_; }
    CVRewriteKindBadge* kindBadge() const { return badge_; }
    // Null when the item has no intent.
    CVIntentChip* intentChip() const { return chip_; }
    pages::SelectableText* improvedText() const { return improved_; }
    pages::SelectableText* originalText() const { return original_; }
    CVButton* copyImprovedButton() const { return copyImproved_; }
    CVButton* copyOriginalButton() const { return copyOriginal_; }
    CVButton* closeButton() const { return close_; }

Q_SIGNALS:
    void dismissRequested();

private:
    void refreshCopyButtons();

    HistoryClient::Item item_;
    std::function<void()> onDismiss_;
    pages::CopyFeedback* improvedFeedback_;
    pages::CopyFeedback* originalFeedback_;
    CVText* title_ = nullptr;
    CVText* relative_ = nullptr;
    CVText* time_ = nullptr;
    CVRewriteKindBadge* badge_ = nullptr;
    CVIntentChip* chip_ = nullptr;
    pages::SelectableText* improved_ = nullptr;
    pages::SelectableText* original_ = nullptr;
    CVButton* copyImproved_ = nullptr;
    CVButton* copyOriginal_ = nullptr;
    CVButton* close_ = nullptr;
};

}  // namespace corvane
