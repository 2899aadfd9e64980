#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include "platform/SelectionContents.h"
#include "platform/SelectionOwner.h"

namespace corvane::platform {

enum class SelectionKind { clipboard, primary };

// An X selection (CLIPBOARD, or PRIMARY: what is highlighted) with a change
// counter. Every change of its owner (ours or another application's) moves
// `changeCount`; changes by other applications also move
// `foreignChangeCount`. Contents are read and written as raw X targets, so
// what we put back is exactly what the user had. While we own the selection
// we note when another application fetches our data.
class Clipboard : public QObject {
    Q_OBJECT
public:
    static Clipboard& instance(SelectionKind kind = SelectionKind::clipboard);
    static Clipboard& primary() { return instance(SelectionKind::primary); }

    SelectionKind kind() const { return kind_; }
    quint64 changeCount() const { return changeCount_; }
    quint64 foreignChangeCount() const { return foreignChangeCount_; }

    // Serial of our last own write (0 before the first) and of the last own
    // write another application has fetched data from.
    quint64 ownWriteSerial() const { return ownWriteSerial_; }
    quint64 fetchedWriteSerial() const { return fetchedWriteSerial_; }
    // True when the last change was our own write.
    bool holdsOwnWrite() const { return lastChangeOwn_; }

    // Every target the owner offers with its bytes; empty when nobody owns
    // the selection. The event loop runs while the owner answers.
    QCoro::Task<SelectionRead> read() const;
    // The text (UTF-8 forms first); empty when there is none.
    QCoro::Task<QString> readText() const;

    // Offers exactly `contents` (empty: clears the selection); false when the
    // X server did not make us the owner. `listed`: the list of targets the
    // contents' own owner gave (SelectionRead::listed), offered as it was.
    bool setContents(SelectionContents contents, std::vector<QByteArray> listed = {});
    // Offers `text` in the usual text targets.
    bool setText(const QString& text);
    void clear();

    // True when the selection's owner is a window of the same X client as
    // `window`, or of another connection of the same local process.
    bool ownedByProcessOf(quint32 window) const;

    // Tests: the next write fails as if the server refused us.
    void failNextWriteForTesting() { failNextWrite_ = true; }

Q_SIGNALS:
    void changed();
    void ownDataFetched();
    // The application quits: last writes now, before what we own is handed
    // to the clipboard manager.
    void quitting();

private:
    explicit Clipboard(SelectionKind kind);
    QByteArray name() const;
    void onOwnerChanged(const QByteArray& selection, bool ours);
    void noteOwnWrite();

    SelectionKind kind_;
    quint64 changeCount_ = 0;
    quint64 foreignChangeCount_ = 0;
    quint64 ownWriteSerial_ = 0;
    quint64 fetchedWriteSerial_ = 0;
    bool lastChangeOwn_ = false;
    bool failNextWrite_ = false;
};

}  // namespace corvane::platform
