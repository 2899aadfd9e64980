#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/Log.h"
#include "core/Task.h"
#include "data/MemoriesClient.h"

namespace corvane {

class UserDefaults;

// The user's memories: short standing instructions that go with every
// rewrite. Kept in step with the service, mirrored on this computer, with a
// local-only mode while the service cannot be used for them and a one-time
// upload of the instructions older versions kept only locally.
//
// The store belongs to the signed-in user: when the user signs out or another
// user signs in, it forgets the list and ignores the previous user's mirror.
// Saves go out one at a time; changes made while one is in flight go out as
// one follow-up with the latest list. A change made before any list was read
// from the service is never sent over the service's list: it waits on this
// computer and joins the list the next successful load brings.
class MemoriesStore : public QObject {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;
    // The signed-in user's id; empty when nobody is signed in.
    using UserIdSource = std::function<QString()>;

    static constexpr int maxMemories = 10;
    static constexpr int labelLimit = 80;
    static constexpr int instructionLimit = 1000;
    static constexpr int previewLimit = 2000;

    static const QString mirrorKey;        // "Corvane.memories.local.v1"
    static const QString migratedKey;      // "Corvane.memories.migrated.v1"
    static const QString legacyTextKey;    // "Corvane.customInstructions"
    static const QString legacyListKey;    // "Corvane.memories.enabled"

    static MemoriesStore& shared();

    MemoriesStore(UserDefaults& defaults, UserIdSource currentUserId, QObject* parent = nullptr);

    const QList<CustomMemory>& custom() const { return custom_; }
    bool isLoading() const { return isLoading_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& inlineError() const { return inlineError_; }
    bool syncUnavailable() const { return syncUnavailable_; }

    // Reads the list from the service (after the one-time migration); on
    // failure shows this user's mirror and turns local-only mode on. A load
    // cancelled through `cancel` changes nothing.
    QCoro::Task<> load(CancelToken cancel = {});
    QCoro::Task<> add(QString label, QString instruction, bool enabled);
    QCoro::Task<> update(CustomMemory memory);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> setEnabled(QString id, bool enabled);

    int activeCount() const;
    // The enabled instructions joined with newlines, cut to 2000 characters and
    // trimmed; none when that leaves nothing.
    std::optional<QString> composedPreviewForRequest() const;
    static QString composeLocalPreview(const QList<CustomMemory>& memories);

    // Call when the published session changed: a different user (or none)
    // empties the store; work still running for the previous user is dropped.
    void handleSessionChange();
    // The same, and once per signed-in user a load: this computer's copy at
    // once, then the service's list. The app's store follows the session so,
    // from its launch on, whether or not a window is opened.
    void followSession();

    // The list after a successful load when changes were made here on a list
    // that was never read from the service: the memories only this computer
    // has, then the service's (this computer's version of one both have).
    static QList<CustomMemory> mergeLocalChanges(const QList<CustomMemory>& service, const QList<CustomMemory>& local);

Q_SIGNALS:
    void customChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void inlineErrorChanged();
    void syncUnavailableChanged();

private:
    struct Mirror {
        QList<CustomMemory> custom;
        QString userId;
        bool pendingUpload = false;
        bool seen = false;  // the list is, or was made from, one the service gave
    };

    QCoro::Task<> persist();
    QCoro::Task<> loadForSession();
    QCoro::Task<> migrateLegacyMemories(CancelToken cancel);
    void persistLocal(bool pendingUpload);
    std::optional<Mirror> readMirror() const;  // only the current user's
    void loadLocal();
    // False when the user changed since `generation` was taken.
    bool sameUser(quint64 generation);

    void setCustom(QList<CustomMemory> custom);
    void setLoading(bool value);
    void setSaving(bool value);
    void setInlineError(std::optional<QString> value);
    void setSyncUnavailable(bool value);

    Log log_{"memories"};
    UserDefaults& defaults_;
    UserIdSource currentUserId_;
    QString ownerUserId_;

    QList<CustomMemory> custom_;
    bool isLoading_ = false;
    bool isSaving_ = false;
    std::optional<QString> inlineError_;
    bool syncUnavailable_ = false;

    // The list is, or was made from, one read from the service for this user.
    bool seen_ = false;
    bool sessionLoadStarted_ = false;
    quint64 generation_ = 0;    // bumped when the user changes
    quint64 sequence_ = 0;      // orders load and save starts
    quint64 lastSaveStart_ = 0;
    bool patchInFlight_ = false;
    bool followUp_ = false;
};

}  // namespace corvane
