#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <functional>

class QMimeData;

namespace corvane::platform {

// The CLIPBOARD selection with a change counter. Every change (ours or
// another application's) moves `changeCount`; changes made by other
// applications also move `foreignChangeCount`. While we own the clipboard the
// native event filter notes when another application fetches our data (a
// SelectionRequest for a data target).
class Clipboard : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static Clipboard& instance();

    quint64 changeCount() const { return changeCount_; }
    quint64 foreignChangeCount() const { return foreignChangeCount_; }

    // Serial of our last own write (0 before the first) and of the last own
    // write another application has fetched data from.
    quint64 ownWriteSerial() const { return ownWriteSerial_; }
    quint64 fetchedWriteSerial() const { return fetchedWriteSerial_; }
    // True when the last change was our own write.
    bool holdsOwnWrite() const { return lastChangeOwn_; }

    // The current contents (may be empty, never null while the app runs).
    const QMimeData* mimeData() const;
    QString text() const;

    // Takes ownership of `data` and offers it; false when the X server did not
    // make us the owner (the clipboard is then in an unknown state).
    bool setMimeData(QMimeData* data);
    void clear();

    // Tests: the next setMimeData call fails as if the server refused us.
    void failNextWriteForTesting() { failNextWrite_ = true; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void changed();
    void ownDataFetched();

private:
    Clipboard();
    void onDataChanged();
    void ownWrite(const std::function<void()>& write);

    quint64 changeCount_ = 0;
    quint64 foreignChangeCount_ = 0;
    quint64 ownWriteSerial_ = 0;
    quint64 fetchedWriteSerial_ = 0;
    bool writing_ = false;
    bool lastChangeOwn_ = false;
    bool failNextWrite_ = false;
};

}  // namespace corvane::platform
