#pragma once

// Shared set-up of the memories tests: a fixed time zone and locale, and a
// memories endpoint on the fixture service that keeps what it is sent.

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>

#include "FixedZoneAndLocale.h"
#include "FixtureService.h"
#include "data/MemoriesClient.h"

namespace corvane::test {

// GET answers the kept list, PATCH keeps the list it carries. Either can be
// held back or refused.
class MemoriesEndpoint {
public:
    using CustomMemory = MemoriesClient::CustomMemory;

    explicit MemoriesEndpoint(FixtureService& fixture) {
        fixture.handle("GET", "/api/memories", [this](const FixtureService::Request&) {
            std::lock_guard lock(mutex_);
            if (getStatus_ != 200) return FixtureService::json(getStatus_, std::string("{}"));
            return reply(getDelay_);
        });
        fixture.handle("PATCH", "/api/memories", [this](const FixtureService::Request& request) {
            std::lock_guard lock(mutex_);
            custom_ = request.json().value(QStringLiteral("custom_memories")).toArray();
            return reply(patchDelay_);
        });
    }

    void set(const QList<CustomMemory>& list) {
        std::lock_guard lock(mutex_);
        custom_ = MemoriesClient::encodeCustomList(list);
    }
    QJsonArray stored() const {
        std::lock_guard lock(mutex_);
        return custom_;
    }
    void setGetStatus(int status) {
        std::lock_guard lock(mutex_);
        getStatus_ = status;
    }
    void setDelays(double get, double patch) {
        std::lock_guard lock(mutex_);
        getDelay_ = get;
        patchDelay_ = patch;
    }

private:
    FixtureService::Reply reply(double delay) const {
        auto answer = FixtureService::json(
            200, QJsonObject{{QStringLiteral("presets"), QJsonArray()},
                             {QStringLiteral("custom"), custom_},
                             {QStringLiteral("composed_preview"), QString()}});
        answer.delaySeconds = delay;
        return answer;
    }

    mutable std::mutex mutex_;
    QJsonArray custom_;
    int getStatus_ = 200;
    double getDelay_ = 0;
    double patchDelay_ = 0;
};

}  // namespace corvane::test
