#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "capture/HotkeyBinding.h"

namespace corvane {

namespace pages {
class CopyFeedback;
class PageColumn;
}  // namespace pages
class SymbolView;
class AuthClient;
class CVButton;
class CVKeyCap;
class CVText;
class CVViewHeader;
class HistoryViewModel;
class MemoriesStore;

// The first page of the signed-in main window: a greeting, the main shortcut
// as key caps beside a sample prompt to copy, at most one suggested next step
// and the health of the shortcut, the memories and the encrypted history. It
// follows the session, the history switch and the memories store as they
// change; it never starts a load, and every navigation goes through the
// callbacks it is given.
class CVHomeView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    CVHomeView(HistoryViewModel& history, AuthClient& auth, Action goMemories, Action goPromptEngineering,
               Action goHistory, Action goPromptEngineeringForHistory, HotkeyBinding binding, MemoriesStore& memories,
               QWidget* parent = nullptr);
    ~CVHomeView() override;

    static const QString sampleText;
    static constexpr double copiedSeconds = 1.4;

    // The suggested next step; none while memories load, or when memories are
    // set and history is on or not known yet.
    struct Recommendation {
        QString icon;
        QString title;
        QString detail;
        QString actionTitle;
        Action action;
    };
    struct HealthRow {
        QString icon;
        QString title;
        QString detail;
        bool ok = false;
        Action tap;
    };

    QString welcomeTitle() const;
    QStringList shortcutKeyCaps() const { return binding_.keyCaps(); }
    std::optional<Recommendation> recommendation() const;
    QList<HealthRow> setupHealthRows() const;
    QString memoriesStatus() const;
    // Whether the app holds its main shortcut (false when another program has it).
    bool shortcutActive() const;

    // Replaces the clipboard with the sample prompt and shows "Sample copied" for 1.4 s.
    void copySampleText();
    bool copiedSample() const;

    // The parts, for tests and screenshots.
    CVViewHeader* header() const { return header_; }
    CVButton* copyButton() const { return copyButton_; }
    QString copyButtonText() const;
    CVButton* customizeButton() const { return customize_; }
    CVText* readinessBadge() const { return badgeText_; }
    QList<CVKeyCap*> keyCaps() const { return caps_; }
    // Null while there is no recommendation.
    CVButton* recommendationCard() const;
    QString recommendationTitle() const;
    QString recommendationActionTitle() const;
    struct HealthRowParts {
        CVButton* button;
        SymbolView* icon;
        CVText* title;
        CVText* detail;
        SymbolView* status;
    };
    QList<HealthRowParts> healthRows() const { return rows_; }

private:
    void refresh();
    void buildHero(QWidget* parent);
    void buildRecommendation(QWidget* parent);
    void buildHealth(QWidget* parent);

    HistoryViewModel& history_;
    AuthClient& auth_;
    Action goMemories_;
    Action goPromptEngineering_;
    Action goHistory_;
    Action goPromptEngineeringForHistory_;
    HotkeyBinding binding_;
    MemoriesStore& memories_;
    pages::CopyFeedback* copied_;

    pages::PageColumn* page_ = nullptr;
    CVViewHeader* header_ = nullptr;
    QWidget* hero_ = nullptr;
    SymbolView* badgeIcon_ = nullptr;
    CVText* badgeText_ = nullptr;
    CVButton* copyButton_ = nullptr;
    CVText* copyLabel_ = nullptr;
    CVButton* customize_ = nullptr;
    QList<CVKeyCap*> caps_;
    CVButton* recommendation_ = nullptr;
    SymbolView* recIcon_ = nullptr;
    CVText* recTitle_ = nullptr;
    CVText* recDetail_ = nullptr;
    CVText* recAction_ = nullptr;
    QList<HealthRowParts> rows_;
};

}  // namespace corvane
