// Window titles of other applications, cleaned before they are sent.
#include "FuzzInput.h"
#include "capture/WindowTitleContext.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString title = fuzz::text(data, size);
    (void)WindowTitleContext::sanitize(title);
    // The first line names the home folder and the user, the rest is the title.
    const qsizetype newline = title.indexOf(u'\n');
    if (newline >= 0) {
        const QString head = title.left(newline);
        const QString home = head.section(u' ', 0, 0);
        const QString user = head.section(u' ', 1);
        (void)WindowTitleContext::sanitize(title.mid(newline + 1), home, user);
    }
    return 0;
}
