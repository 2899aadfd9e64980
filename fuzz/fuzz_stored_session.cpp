// What is read back from the keyring and the preferences: the stored session,
// the account snapshot and the expiry inside an access token.
#include "FuzzInput.h"
#include "account/AccountSnapshot.h"
#include "account/AuthBackendClient.h"
#include "account/StoredSession.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stored = fuzz::bytes(data, size);
    (void)StoredSession::fromJson(stored);
    (void)AccountSnapshot::fromJson(stored);
    (void)AuthBackendClient::tokenExpiry(QString::fromUtf8(stored));
    return 0;
}
