/*
 * Holds the fixed list of ready-made instructions, each with an id, a chip label and the text to
 * insert.
 */
#include "memories/MemoryQuickSuggestion.h"

namespace corvane {

const QList<MemoryQuickSuggestion>& MemoryQuickSuggestion::all() {
    // Built on the first call and shared from then on, so references into it stay valid between
    // calls. The last two instructions end in a space because they are openings for the user to
    // finish, as in "My role is " followed by the role.
    static const QList<MemoryQuickSuggestion> suggestions = {
        {QStringLiteral("no_emdash"), QStringLiteral("No em-dashes"), QStringLiteral("Never use em-dashes.")},
        {QStringLiteral("no_ai_voice"), QStringLiteral("Don't sound like AI"),
         QStringLiteral("Skip formal transitions (moreover/furthermore/in conclusion), use natural conversational "
                        "tone, minimize hedge words (essentially/basically/actually), avoid buzzwords "
                        "(delve/unpack/embark/innovative/vibrant).")},
        {QStringLiteral("verify_sources"), QStringLiteral("Always verify sources"),
         QStringLiteral("Ask for sources and flag unverified claims.")},
        {QStringLiteral("skip_flattery"), QStringLiteral("Skip the flattery"),
         QStringLiteral("No compliments or flattery. Get straight to the point.")},
        {QStringLiteral("my_company"), QStringLiteral("My company"), QStringLiteral("My company is ")},
        {QStringLiteral("my_role"), QStringLiteral("My role"), QStringLiteral("My role is ")},
    };
    return suggestions;
}

}  // namespace corvane
