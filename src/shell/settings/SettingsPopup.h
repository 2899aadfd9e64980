#pragma once

#include <QPointer>

#include "design/AppearancePreference.h"
#include "design/CVSolidModalSlabStyle.h"
#include "shell/widgets/Binding.h"
#include "shell/settings/SettingsSection.h"

class QLabel;
class QStackedLayout;

namespace corvane {

class AccountStore;
class AuthClient;
class CVButton;
class CVText;
class DisplayNameField;
class InitialsAvatar;
class NavRow;
class SegmentedControl;
class ShowTask;

// The settings panel the signed-in shell lays over the main window: a
// section list on the left and, for the account section, the profile, the
// display name, the appearance and sign-out. It closes itself by writing
// false into `isPresented`.
class SettingsPopup : public CVSolidModalSlabStyle {
    Q_OBJECT
public:
    SettingsPopup(Binding<bool> isPresented, SettingsSection section, AuthClient& auth, AccountStore& account,
                  QWidget* parent = nullptr);

    // "Quillory " and the application version, or "Quillory 1.0" without one.
    static QString versionLabel();
    // The stored appearance as the picker shows it: exactly "light" or
    // "dark", anything else system.
    static AppearancePreference appearanceSelection();
    // Stores the raw value and applies it to the application at once.
    static void setAppearanceSelection(AppearancePreference preference);

    // A fixed frame, whatever its texts would wrap to.
    QSize sizeHint() const override { return maximumSize(); }
    bool hasHeightForWidth() const override { return false; }

    SettingsSection section() const { return section_; }
    void setSection(SettingsSection section);
    QString profileDisplayName() const;
    // Takes `name` into the field unless the user is typing in it.
    void syncDisplayNameDraft(const QString& name);
    // Saves what the field holds when the task runs.
    void saveDisplayName();
    void signOut();

    QString nameLineText() const;
    QString emailLineText() const;
    QString initialsText() const;
    bool showsNameField() const;
    std::optional<QString> errorText() const;
    QString headerTitle() const;
    QString headerSubtitle() const;
    DisplayNameField* nameField() const { return nameField_; }
    CVButton* saveButton() const { return save_; }
    CVButton* signOutButton() const { return signOut_; }
    CVButton* closeButton() const { return close_; }
    SegmentedControl* appearancePicker() const { return appearance_; }
    ShowTask* appearTask() const { return appearTask_; }

private:
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    QWidget* buildAccountBody();
    void refreshContent();
    void refreshSaveButton();

    Binding<bool> isPresented_;
    SettingsSection section_;
    AuthClient& auth_;
    AccountStore& account_;

    QList<QPair<SettingsSection, NavRow*>> rows_;
    CVText* title_ = nullptr;
    CVText* subtitle_ = nullptr;
    CVButton* close_ = nullptr;
    InitialsAvatar* avatar_ = nullptr;
    CVText* nameLine_ = nullptr;
    CVText* profileEmail_ = nullptr;
    QStackedLayout* nameStack_ = nullptr;
    QWidget* nameEditor_ = nullptr;
    QWidget* nameLoading_ = nullptr;
    DisplayNameField* nameField_ = nullptr;
    CVButton* save_ = nullptr;
    SegmentedControl* appearance_ = nullptr;
    CVText* sessionEmail_ = nullptr;
    CVButton* signOut_ = nullptr;
    CVText* error_ = nullptr;
    ShowTask* appearTask_ = nullptr;
};

}  // namespace corvane
