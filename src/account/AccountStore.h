#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "account/ModelTier.h"
#include "account/ProfilesUserClient.h"
#include "account/SharedResult.h"
#include "core/Log.h"
#include "core/Task.h"

namespace corvane {

class AuthClient;
class UserDefaults;

// The signed-in user's profile preferences (display name, history switch,
// output style, model tier) as the windows and the tray menu show them. It
// follows the signed-in user, shows that user's cached snapshot at once,
// fetches the profile once per signed-in user and applies changes
// optimistically, confirming or reverting them with the service's answer.
// It keeps "Corvane.modelTier" in step, which every improve request reads.
class AccountStore : public QObject {
    Q_OBJECT
public:
    // Everything the store asks of the session, the service and the tier mirror.
    struct Service {
        std::function<std::optional<QString>()> currentUserId;
        std::function<QCoro::Task<ProfilesUserClient::Result<ProfilesUserClient::Row>>()> fetchProfile;
        std::function<QCoro::Task<ProfilesUserClient::Result<ProfilesUserClient::Row>>(
            std::optional<bool>, std::optional<QString>, std::optional<OutputStyle>, std::optional<QString>)>
            patchProfile;
        std::function<void(ModelTier)> cacheHotkeyTier;
        std::function<void()> clearHotkeyTier;

        // The session of `auth`, the profile client and the standard preferences.
        static Service live(AuthClient& auth);
    };

    static constexpr const char* historyEnabledKey = "Corvane.historyEnabled";
    static constexpr const char* preferredOutputStyleKey = "Corvane.preferredOutputStyle";

    // The app's store: follows AuthClient::shared() and keeps its snapshot in
    // the standard preferences.
    static AccountStore& shared();

    // Without `service` the live one of `follow` (or of AuthClient::shared())
    // is used. With `follow` the store tracks that client's signed-in user;
    // without, it applies the cached snapshot once.
    AccountStore(std::optional<Service> service, UserDefaults& defaults, AuthClient* follow, QObject* parent = nullptr);
    ~AccountStore() override;

    QString displayName() const { return displayName_; }
    std::optional<bool> historyEnabled() const { return historyEnabled_; }
    std::optional<OutputStyle> outputStyle() const { return outputStyle_; }
    std::optional<ModelTier> modelTier() const { return modelTier_; }
    bool isSaving() const { return savesInFlight_ > 0; }
    std::optional<QString> inlineError() const { return inlineError_; }
    // History switch, output style and model tier are all known.
    bool isProfileLoaded() const { return historyEnabled_ && outputStyle_ && modelTier_; }

    // Fetches the profile once per signed-in user; callers that come while it
    // runs wait for the same fetch.
    QCoro::Task<> refreshIfNeeded();
    // True when the tier was already set or the service accepted it.
    QCoro::Task<bool> setModelTier(ModelTier tier);
    QCoro::Task<> setOutputStyle(OutputStyle style);
    QCoro::Task<> setHistoryEnabled(bool enabled);
    QCoro::Task<> saveDisplayName(QString name);

    // The cached snapshot: applied when it is the current user's (true), else
    // removed. Written after every change of the fields. Reset empties the
    // fields and optionally removes the snapshot and the tier mirror.
    bool hydrateFromCache();
    void persistSnapshot();
    void reset(bool removeSnapshot, bool clearTier);

Q_SIGNALS:
    void displayNameChanged();
    void historyEnabledChanged();
    void outputStyleChanged();
    void modelTierChanged();
    void isSavingChanged();
    void inlineErrorChanged();

private:
    // Who a change was started for; its outcome applies only while that
    // signed-in session lasts.
    struct Ticket {
        QString userId;
        quint64 epoch = 0;
    };
    struct RefreshRun {
        CancelToken cancel;
        SharedResult<bool> finished;
    };

    void followSession();
    void handleUserChange(std::optional<QString> userId);
    QCoro::Task<> performRefresh(QString userId, CancelToken cancel);
    bool isCurrent(const Ticket& ticket) const;
    void beginSaving();
    void endSaving(const Ticket& ticket);
    void failChange(const ProfilesUserClient::Error& error, const QString& fallbackText, const QString& logText);

    void setDisplayNameField(const QString& value);
    void setHistoryEnabledField(std::optional<bool> value);
    void setOutputStyleField(std::optional<OutputStyle> value);
    void setModelTierField(std::optional<ModelTier> value);
    void setInlineErrorField(std::optional<QString> value);
    void setSavingCount(int count);

    Log log_{"account-store"};
    Service service_;
    UserDefaults& defaults_;
    AuthClient* follow_ = nullptr;
    std::optional<std::optional<QString>> followedUser_;  // outer empty: nothing seen yet

    QString displayName_;
    std::optional<bool> historyEnabled_;
    std::optional<OutputStyle> outputStyle_;
    std::optional<ModelTier> modelTier_;
    int savesInFlight_ = 0;
    std::optional<QString> inlineError_;

    bool didRefreshThisSession_ = false;
    std::shared_ptr<RefreshRun> refreshRun_;
    // Bumped at every change of the signed-in user.
    quint64 epoch_ = 0;
};

}  // namespace corvane
