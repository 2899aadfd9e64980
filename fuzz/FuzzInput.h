/*
 * Turns a fuzz target's raw input into Qt types.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Malformed UTF-8 becomes replacement characters, so any input gives a string.
inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

}  // namespace corvane::fuzz
