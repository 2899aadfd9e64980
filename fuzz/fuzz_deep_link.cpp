// Sign-in links as the desktop hands them over.
#include <QUrl>

#include "FuzzInput.h"
#include "account/AuthClient.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString link = fuzz::text(data, size);
    (void)AuthClient::deepLinkParameters(QUrl(link));
    (void)AuthClient::deepLinkParameters(QUrl(link, QUrl::StrictMode));
    return 0;
}
