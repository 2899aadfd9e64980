#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "overlay/OverlayAnimation.h"
#include "overlay/OverlaySlabLayout.h"
#include "overlay/OverlayViewModel.h"

class QBoxLayout;
class QLabel;

namespace corvane {

class ArcTraceLoader;
class ExplanationDisclosure;
class FailureCard;
class LoadingStatusTitle;
class OverlayActionBar;
class OverlayActionButton;
class OverlayHeader;
class PromptEditor;
class RefineInstructionField;
class ScaleFadeEffect;
class StageIconView;

// The content of the overlay panel for one capture: a transparent band of 120
// points above the slab, which shows the header (stage icon, title, key hint,
// intent chip), the stage's content, "What changed?" and the action bar. It
// measures its text, reports its slab height, plays the entry and exit
// animations, the arc loader and the chime, and routes the keys it owns.
class OverlayView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> onAccept;
        std::function<void()> onCancel;
        std::function<void()> onImproveRequest;
        std::function<void()> onImproveSubmit;
        std::function<void()> onRetry;
        std::function<void(double)> onSlabHeightChange;
        // The two recoveries that end the overlay (after onCancel).
        std::function<void()> openSignIn;
        std::function<void()> openAccessibilitySettings;
    };

    OverlayView(OverlayViewModel* model, OverlaySlabLayout* layout, Callbacks callbacks, double maxSlabHeight,
                QWidget* parent = nullptr);
    ~OverlayView() override;

    OverlayViewModel* model() const { return model_; }
    OverlaySlabLayout* slabLayout() const { return layout_; }
    double maxSlabHeight() const { return maxSlabHeight_; }

    // The slab height of the current render.
    double slabHeight() const;
    double measuredContentHeight() const { return measuredContentHeight_; }
    double measuredRationaleHeight() const { return measuredRationaleHeight_; }
    bool presented() const { return presented_; }
    double presentation() const { return presentation_; }
    bool showsLoader() const { return showsLoader_; }
    double loaderMorph() const { return loaderMorph_; }
    bool explanationOpen() const { return explanationOpen_; }
    bool isPromptEditorFocused() const;
    bool isImproveInstructionFocused() const;

    // An action that ends the overlay has started: every further action and
    // key of this slab is ignored (one latch per slab).
    bool isDismissing() const { return dismissing_; }
    // A newer overlay replaced this one: deferred actions do nothing.
    void retire() { retired_ = true; }
    bool isRetired() const { return retired_; }

    // The button actions.
    void accept();
    void cancel();
    void backToImproved();
    void toggleExplanation();
    void runFailureAction(const std::function<void()>& operation);
    void dismissThen(std::function<void()> action);

    // Pieces, for the controller, tests and the gallery.
    QWidget* slab() const { return slab_; }
    OverlayHeader* header() const { return header_; }
    PromptEditor* promptEditor() const { return editor_; }
    RefineInstructionField* refineField() const { return field_; }
    LoadingStatusTitle* loadingTitle() const;
    ArcTraceLoader* arcLoader() const { return arc_; }
    FailureCard* failureCard() const { return failureCard_; }
    ExplanationDisclosure* disclosure() const { return disclosure_; }
    QList<OverlayActionButton*> actionButtons() const;
    OverlayActionButton* actionButton(const QString& title) const;
    OverlayActionButton* defaultButton() const { return defaultButton_; }
    OverlayActionButton* cancelButton() const { return cancelButton_; }
    QString titleText() const;
    QString hintText() const;
    std::optional<QString> intentChipText() const;
    QString stageIconSymbol() const;
    StageIconView* stageIcon() const;
    QWidget* stageContent() const { return content_; }
    // The stage content's transition: the incoming content's effect (null
    // once it is fully shown) and the picture of the outgoing content fading
    // out over it (null once it is gone).
    ScaleFadeEffect* contentTransition() const;
    QWidget* outgoingContent() const { return outgoing_; }

    // Skips the entry animation (the gallery and the benchmark).
    void finishAnimations();
    // The slab fully in at once, without its entry: for drawing it off screen.
    void presentAtOnce() {
        presented_ = true;
        finishAnimations();
    }

    // The slab's card in the view's coordinates, as it shows now.
    QRect slabFrame() const;

Q_SIGNALS:
    void slabHeightChanged();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void handleAppear();
    void handleStageChange();
    // The slab's accessible name and description for the stage in force.
    void nameAfterStage();
    void playChimeOnce(bool cached);
    void retireLoader();
    void recomputeContentHeight();
    void handleContentHeightPreference(double value);
    void handleRationaleHeightPreference(double value);
    void publishPreferences();
    void reportHeight(double h);

    void rebuildStage();
    void rebuildHeader();
    void rebuildContent();
    void keepOutgoingPicture(QWidget* content);
    void startContentTransition();
    void finishContentTransition();
    void rebuildExplanation();
    void rebuildActionBar();
    void updateActionStates();
    void placeSlab();
    void setPresented(bool presented, OverlayAnimation::Curve curve, double lead = 0);
    double loadingBaseNow() const;
    double textWidth() const;
    bool live() const { return !dismissing_; }

    QPointer<OverlayViewModel> model_;
    QPointer<OverlaySlabLayout> layout_;
    Callbacks callbacks_;
    double maxSlabHeight_;

    // View state.
    bool presented_ = false;
    double presentation_ = 0;  // 0 hidden .. 1 presented, animated
    double measuredContentHeight_ = 160;
    double measuredRationaleHeight_ = 0;
    bool didPlayReadyChime_ = false;
    bool didPlayRefinedChime_ = false;
    double loaderMorph_ = 0;
    bool showsLoader_ = false;
    bool explanationOpen_ = false;
    bool appeared_ = false;
    bool dismissing_ = false;
    bool retired_ = false;
    std::optional<double> lastSizingCopyHeight_;
    std::optional<double> lastRationaleHeight_;
    double shownSlabHeight_ = 0;

    // Widgets.
    QWidget* slab_ = nullptr;
    QWidget* column_ = nullptr;
    QBoxLayout* slabColumn_ = nullptr;
    OverlayHeader* header_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* explanation_ = nullptr;
    OverlayActionBar* actionBar_ = nullptr;
    PromptEditor* editor_ = nullptr;
    RefineInstructionField* field_ = nullptr;
    ArcTraceLoader* arc_ = nullptr;
    FailureCard* failureCard_ = nullptr;
    ExplanationDisclosure* disclosure_ = nullptr;
    OverlayActionButton* defaultButton_ = nullptr;
    OverlayActionButton* cancelButton_ = nullptr;
    ScaleFadeEffect* entry_ = nullptr;
    QPointer<ScaleFadeEffect> contentEffect_;
    QPointer<QWidget> outgoing_;

    OverlayAnimation presentAnimation_;
    OverlayAnimation heightAnimation_;
    OverlayAnimation morphAnimation_;
    OverlayAnimation contentAnimation_;
};

}  // namespace corvane
