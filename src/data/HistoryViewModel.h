#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

#include "core/Task.h"
#include "data/HistoryClient.h"

namespace corvane {

class AuthClient;
class UserDefaults;

// The model behind every view of the user's rewrite history: whether history
// is on (from the profile), the stored rewrites, and a snapshot per user so
// the list shows at once on the next launch. Every assignment to a published
// field is announced, equal or not.
//
// Results that arrive after the signed-in user changed (or after reset) are
// dropped, and a load for a new user first forgets the previous user's list,
// so one user's list never lands in another user's view or snapshot.
class HistoryViewModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The signed-in user's id (the published session's, else the stored one's).
        std::function<std::optional<QString>()> currentUserId;
        // The profile's history switch; a failure as the sentence to show.
        std::function<QCoro::Task<std::expected<bool, QString>>(CancelToken)> historyEnabled;
    };
    // The signed-in session and the profile client.
    static Services defaultServices();
    // The same for a given client: its published session's user id (no
    // keychain fallback) and the profile client.
    static Services servicesFor(const AuthClient& auth);

    HistoryViewModel(Services services, UserDefaults& defaults, QObject* parent = nullptr);

    const QList<HistoryClient::Item>& items() const { return items_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<bool>& historyEnabled() const { return historyEnabled_; }
    const std::optional<QString>& inlineError() const { return inlineError_; }
    const std::optional<QString>& expandedId() const { return expandedId_; }
    const std::optional<QString>& cacheUserId() const { return cacheUserId_; }
    // Nothing known yet and the first load running: views show a spinner.
    bool showsFirstLoad() const { return items_.isEmpty() && !historyEnabled_ && isLoading_; }

    void setExpandedId(std::optional<QString> id);

    void hydrateFromCache();
    QCoro::Task<> load(CancelToken cancel = {});
    QCoro::Task<> deleteItem(QString id);
    QCoro::Task<> clearAll();
    // Sign-out: forgets everything and removes the snapshot of cacheUserId.
    void reset();

Q_SIGNALS:
    void itemsChanged();
    void isLoadingChanged();
    void historyEnabledChanged();
    void inlineErrorChanged();
    void expandedIdChanged();

private:
    void persistCache();
    // True while the user the operation started for is still the signed-in one
    // and no reset happened since.
    bool stillCurrent(const std::optional<QString>& user, quint64 generation) const;
    // The list held belongs to a user other than `user`: forget it (that
    // user's snapshot stays) and show `user`'s own, if kept.
    void forgetOtherUsersList(const std::optional<QString>& user);
    // Empties every field; work still running is dropped when it returns.
    void forget();
    // A load whose result was dropped still ends the first-load spinner.
    void endDroppedLoad(quint64 generation);

    void setItems(QList<HistoryClient::Item> items);
    void setLoading(bool value);
    void setHistoryEnabled(std::optional<bool> value);
    void setInlineError(std::optional<QString> value);

    Services services_;
    UserDefaults& defaults_;
    QList<HistoryClient::Item> items_;
    bool isLoading_ = false;
    std::optional<bool> historyEnabled_;
    std::optional<QString> inlineError_;
    std::optional<QString> expandedId_;
    std::optional<QString> cacheUserId_;
    quint64 generation_ = 0;
};

}  // namespace corvane
