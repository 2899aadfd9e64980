/*
 * Encodes and decodes the messages exchanged with the keychain helper as a fixed number of lines,
 * four for a request and three for a reply. Both decoders go through fields(), which refuses the
 * whole message when its ending, line count or base64 is wrong, and then read the parts by
 * position. A change to the order or number of fields must therefore be made in encode() and
 * decode() together.
 */
#include "account/KeychainHelperProtocol.h"

#include <QList>

namespace corvane::keychain_helper {

namespace {

// Each field on a line of its own, in base64, so no value can end a field
// early or add one.
QByteArray field(const QByteArray& value) { return value.toBase64() + '\n'; }

std::optional<QList<QByteArray>> fields(const QByteArray& bytes, qsizetype count) {
    // Refuses a message cut off inside its last line. The final newline is then chopped, as
    // split() would otherwise yield an extra empty part. An empty value still takes up a line, so
    // it counts.
    if (!bytes.endsWith('\n')) return std::nullopt;
    QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() != count) return std::nullopt;
    for (QByteArray& line : lines) {
        auto decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        line = *decoded;
    }
    return lines;
}

const char* operationName(Request::Operation operation) {
    switch (operation) {
    case Request::Operation::read: return "read";
    case Request::Operation::write: return "write";
    case Request::Operation::remove: return "remove";
    }
    return "";
}

}  // namespace

QByteArray Request::encode() const {
    return field(operationName(operation)) + field(service.toUtf8()) + field(key.toUtf8()) + field(data);
}

std::optional<Request> Request::decode(const QByteArray& bytes) {
    const auto parts = fields(bytes, 4);
    if (!parts) return std::nullopt;
    Request request;
    bool known = false;
    // A new operation must be added to this list as well as to operationName(), or its requests
    // are refused.
    for (auto operation : {Operation::read, Operation::write, Operation::remove})
        if (parts->at(0) == operationName(operation)) {
            request.operation = operation;
            known = true;
        }
    if (!known) return std::nullopt;
    request.service = QString::fromUtf8(parts->at(1));
    request.key = QString::fromUtf8(parts->at(2));
    request.data = parts->at(3);
    return request;
}

QByteArray Reply::encode() const {
    return field(QByteArray::number(error)) + field(errorString.toUtf8()) + field(data);
}

std::optional<Reply> Reply::decode(const QByteArray& bytes) {
    const auto parts = fields(bytes, 3);
    if (!parts) return std::nullopt;
    Reply reply;
    bool number = false;
    // The flag tells a real 0, which means no error, from the 0 that toInt() returns for text that
    // is no number.
    reply.error = parts->at(0).toInt(&number);
    if (!number) return std::nullopt;
    reply.errorString = QString::fromUtf8(parts->at(1));
    reply.data = parts->at(2);
    return reply;
}

}  // namespace corvane::keychain_helper
