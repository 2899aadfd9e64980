/*
 * Sends each line to Qt's logging and then to the installed sinks; the capture class is itself one
 * such sink. One process-wide registry behind a mutex holds the categories, their names and the
 * sinks. A logger looks its category up once, when constructed, and keeps the raw pointer, which
 * stays valid because categories are never removed. Sinks run after the registry's lock is
 * released.
 */
#include "core/Log.h"

#include <map>
#include <memory>

namespace corvane {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<QLoggingCategory>> categories;
    std::map<int, Log::Sink> sinks;
    int nextSinkId = 1;
    // Names must outlive the categories that point at them.
    std::map<QString, QByteArray> names;
};

Registry& registry() {
    static auto* r = new Registry;  // never destroyed: loggers may log during exit
    return *r;
}

// Loggers of the same name share one category. The stored name is written only when the category
// is first made, so the pointer Qt holds into it stays good; std::map does not move its entries as
// others are added.
const QLoggingCategory* categoryFor(const QString& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.categories.find(name);
    if (it != r.categories.end()) return it->second.get();
    auto& full = r.names[name];
    full = QByteArray("com.corvane.Corvane.") + name.toUtf8();
    auto cat = std::make_unique<QLoggingCategory>(full.constData(), QtDebugMsg);
    auto* raw = cat.get();
    r.categories.emplace(name, std::move(cat));
    return raw;
}

}  // namespace

// name_ is declared before category_ and so is initialised first, which the lookup relies on.
Log::Log(const char* category) : name_(QString::fromUtf8(category)), category_(categoryFor(name_)) {}

void Log::debug(const QString& message) const { emitLine(Level::Debug, message); }
void Log::info(const QString& message) const { emitLine(Level::Info, message); }
void Log::error(const QString& message) const { emitLine(Level::Error, message); }

void Log::emitLine(Level level, const QString& message) const {
    switch (level) {
    case Level::Debug:
        // Without noquote, QDebug would wrap the message in quotes and escape characters in it.
        if (category_->isDebugEnabled()) QMessageLogger(nullptr, 0, nullptr, category_->categoryName()).debug().noquote() << message;
        break;
    case Level::Info:
        if (category_->isInfoEnabled()) QMessageLogger(nullptr, 0, nullptr, category_->categoryName()).info().noquote() << message;
        break;
    case Level::Error:
        if (category_->isCriticalEnabled()) QMessageLogger(nullptr, 0, nullptr, category_->categoryName()).critical().noquote() << message;
        break;
    }
    // Qt's category filters do not apply from here on: sinks receive a debug line even when debug
    // output is off.
    std::vector<Sink> sinks;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Copying under the lock lets a sink add or remove sinks while it runs without deadlocking
        // on the mutex.
        for (auto& [id, sink] : r.sinks) sinks.push_back(sink);
    }
    if (sinks.empty()) return;
    const Entry entry{name_, level, message};
    for (auto& sink : sinks) sink(entry);
}

int Log::addSink(Sink sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Ids only go up, so removing an old id again cannot take out a newer sink.
    const int id = r.nextSinkId++;
    r.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks.erase(id);
}

LogCapture::LogCapture() {
    sinkId_ = Log::addSink([this](const Log::Entry& e) {
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
    });
}

LogCapture::~LogCapture() { Log::removeSink(sinkId_); }

std::vector<Log::Entry> LogCapture::entries() const {
    // The caller gets a copy, which it can walk while other threads go on logging.
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<Log::Entry> LogCapture::entries(const QString& category) const {
    std::lock_guard lock(mutex_);
    std::vector<Log::Entry> out;
    for (const auto& e : entries_)
        if (e.category == category) out.push_back(e);
    return out;
}

int LogCapture::count(Log::Level level, const QString& text, const QString& category) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& e : entries_)
        if (e.level == level && e.message.contains(text) && (category.isEmpty() || e.category == category)) ++n;
    return n;
}

bool LogCapture::contains(const QString& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.message.contains(text)) return true;
    return false;
}

QString LogCapture::allText() const {
    std::lock_guard lock(mutex_);
    QStringList lines;
    for (const auto& e : entries_) lines << e.category + QLatin1Char(' ') + e.message;
    return lines.join(QLatin1Char('\n'));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace corvane
