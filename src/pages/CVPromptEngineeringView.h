#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "account/ModelTier.h"
#include "capture/HotkeyBinding.h"
#include "core/UserDefaults.h"

class QHBoxLayout;

namespace corvane {

class AccountStore;
class CVButton;
class CVKeyCap;
class CVText;
class CVToggle;
class HotkeyRecorder;
class PromptOption;

// The "Prompt" page of the main window: the main shortcut with its change,
// the output style and the model tier, the smart-context switch and the
// history switch. Profile values come from the account store and every tap
// starts the store's own optimistic change; the smart-context switch is the
// stored preference the capture reads. The shortcut shown is the page's own
// state, read from the preferences when the page is built and changed only
// after the new combination was registered and saved.
class CVPromptEngineeringView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* smartContextKey = "Corvane.smartContextEnabled";
    static const QString delegateUnavailableText;  // "Couldn't re-register: app delegate not available."

    // `defaults` holds the smart-context switch (the standard preferences in the app).
    explicit CVPromptEngineeringView(AccountStore& account, UserDefaults& defaults = UserDefaults::standard(),
                                     QWidget* parent = nullptr);

    // What turning smart context on runs (the browser permission probe unless replaced).
    void setPermissionProbe(std::function<bool()> probe);

    HotkeyBinding binding() const { return binding_; }
    bool isRecording() const { return recording_; }
    std::optional<QString> shortcutError() const { return shortcutError_; }
    bool smartContext() const;
    // The key caps of the shown shortcut, modifiers first, the key last.
    QStringList shortcutKeyCaps() const;

    // "Change": clears the error and shows the recorder.
    void startRecording();
    // Leaves recording and keeps the current shortcut.
    void cancelRecording();
    // The recorder's capture: registers the combination as the main hotkey
    // and, only when that worked, saves and shows it; otherwise shows why.
    void applyCapturedShortcut(quint16 keyCode, quint32 modifiers);
    // Taps and flips: each starts the store's change and returns at once.
    void selectOutputStyle(OutputStyle style);
    void selectModel(ModelTier tier);
    void setHistoryEnabled(bool enabled);
    // The smart-context switch: stores the value; turning it on runs the probe.
    void setSmartContext(bool enabled);

    // The page's controls.
    PromptOption* outputStyleOption(OutputStyle style) const;
    PromptOption* modelOption(ModelTier tier) const;
    CVToggle* historyToggle() const { return historyToggle_; }
    QWidget* historyChecking() const { return historyChecking_; }
    CVToggle* smartContextToggle() const { return smartToggle_; }
    // Shown while the switch is on: which browsers give no address, and why.
    CVText* smartContextNote() const { return smartNote_; }
    CVButton* changeButton() const { return changeButton_; }
    HotkeyRecorder* recorder() const { return recorder_; }
    QList<CVKeyCap*> keyCapWidgets() const;
    CVText* shortcutErrorText() const { return shortcutErrorText_; }
    CVText* inlineErrorText() const { return inlineErrorText_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildShortcutRow();
    QWidget* buildRewriteCard();
    QWidget* buildPrivacyCard();
    void syncFromStore();
    void syncShortcut();

    QPointer<AccountStore> account_;
    UserDefaults& defaults_;
    std::function<bool()> probe_;

    HotkeyBinding binding_;
    bool recording_ = false;
    std::optional<QString> shortcutError_;

    QList<PromptOption*> styleOptions_;  // in OutputStyle::allCases order
    QList<PromptOption*> modelOptions_;  // in ModelTier::allCases order
    QWidget* shortcutRow_ = nullptr;
    QWidget* capsControl_ = nullptr;
    QHBoxLayout* capsRow_ = nullptr;
    CVButton* changeButton_ = nullptr;
    HotkeyRecorder* recorder_ = nullptr;
    CVText* shortcutErrorText_ = nullptr;
    CVToggle* smartToggle_ = nullptr;
    CVText* smartNote_ = nullptr;
    CVToggle* historyToggle_ = nullptr;
    QWidget* historyChecking_ = nullptr;
    CVText* inlineErrorText_ = nullptr;
};

}  // namespace corvane
