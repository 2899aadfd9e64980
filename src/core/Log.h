#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace corvane {

// One logger per component. Lines go to Qt's logging under the category
// "com.corvane.Corvane.<category>" and to any installed sinks (tests read them).
//
// Never pass tokens, sign-in links, one-time codes, e-mail addresses, tab
// addresses, window titles or captured text to a logger: log counts instead.
class Log {
public:
    enum class Level { Debug, Info, Error };

    struct Entry {
        QString category;  // the component, e.g. "improve"
        Level level;
        QString message;
    };
    using Sink = std::function<void(const Entry&)>;

    explicit Log(const char* category);

    void debug(const QString& message) const;
    void info(const QString& message) const;
    void error(const QString& message) const;

    const QLoggingCategory& category() const { return *category_; }
    QString name() const { return name_; }

    // Sinks receive every line of every logger, from any thread.
    static int addSink(Sink sink);
    static void removeSink(int id);

private:
    void emitLine(Level level, const QString& message) const;

    QString name_;
    const QLoggingCategory* category_;
};

// Records log lines while it lives; tests use it to check what was logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Log::Entry> entries() const;
    std::vector<Log::Entry> entries(const QString& category) const;
    // Number of lines of the level (any category when empty) containing `text`.
    int count(Log::Level level, const QString& text, const QString& category = {}) const;
    bool contains(const QString& text) const;
    // Every line joined, for checks that something never appears.
    QString allText() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Log::Entry> entries_;
    int sinkId_;
};

}  // namespace corvane
