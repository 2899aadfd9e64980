// The service's JSON answers: improvement, history list, memories, insights.
#include "FuzzInput.h"
#include "capture/ImprovementResult.h"
#include "data/ActivitySummary.h"
#include "data/HistoryClient.h"
#include "data/MemoriesClient.h"

using namespace corvane;

// Feeds the same bytes to four independent decoders. Their results are dropped, so a finding here
// is a crash, a hang or a sanitizer report, not a wrong value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzz::bytes(data, size);
    (void)ImprovementResult::fromJsonBytes(body);
    (void)HistoryClient::decodeListEnvelope(body);
    (void)MemoriesClient::Response::decode(body);
    (void)ActivitySummary::decode(body);
    return 0;
}
