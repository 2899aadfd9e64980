#pragma once

// A fixed time zone and locale for the whole test process: the shared date
// formatters take them on first use.

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

namespace corvane::test {

class FixedZoneAndLocale : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

}  // namespace corvane::test
