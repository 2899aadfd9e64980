#pragma once

// A clipboard owner that does not play along (HostileOwnerMain.cpp), as a
// separate process.
#include <QProcess>

#include "QtTestSupport.h"

namespace corvane::test {

// Started and waiting; take() makes it the clipboard's owner.
class HostileOwner {
public:
    explicit HostileOwner(const QStringList& arguments) {
        process_.start(QStringLiteral(QUILLORY_HOSTILE_OWNER_PATH), arguments);
        started_ = process_.waitForStarted(5000);
    }
    ~HostileOwner() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool take() {
        if (!started_) return false;
        process_.write("own\n");
        return test::waitUntil([&] {
            output_ += process_.readAllStandardOutput();
            return output_.contains("owned");
        });
    }

private:
    QProcess process_;
    QByteArray output_;
    bool started_ = false;
};

}  // namespace corvane::test
