// The readers of a write's reply (the sale's booking, the guarded money and stock writes, the
// shift's opening and closing, the outbox push) take only a whole yes. The first byte of the
// input chooses the reader, the second a server error status, the rest is the reply's body.
// When the body, as the server client gives it, reads as a yes for that reader, none of its
// mutants may: a failure marker put at any depth (a member of any object, an element of any
// list), a yes word swapped for one the readers do not know, and the same body answered with
// the server error status, which must read as no clean refusal either. And the other half: the
// yes decorated as a back-office decorates it (its sentences, the states of the records it
// echoes, records beside the verdict) stays a yes.

#include "fuzz_support.h"

#include <functional>

#include "../support/reply_mutants.h"
#include "core/api_service.h"
#include "core/json.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "services/sync/sync_service.h"

namespace {

using writes::Outcome;
using writes::Silence;

// The sale the push reader is asked about: the first one the reply says was processed.
QString g_sale;

Outcome pushed(const Json &reply) { return SyncService::processedSales(reply).contains(g_sale) ? Outcome::Done : Outcome::Unknown; }

struct Reader {
    const char *name;
    Outcome (*read)(const Json &);
    bool refuses;
};

const Reader kReaders[] = {
    {"sale", [](const Json &r) { return writes::verdictOf(r, Silence::Booking).outcome; }, true},
    {"return", [](const Json &r) { return writes::verdictOf(r, Silence::Unknown, &ApiService::flagTest).outcome; }, true},
    {"purchase", [](const Json &r) { return writes::verdictOf(r, Silence::Unknown, &ApiService::statusTest).outcome; }, true},
    {"money write", [](const Json &r) { return writes::verdictOf(r, Silence::Unknown, &ApiService::eitherTest).outcome; }, true},
    {"shift open", [](const Json &r) { return AuthProvider::openVerdict(r).outcome; }, true},
    {"shift close", [](const Json &r) { return AuthProvider::closeVerdict(r).outcome; }, true},
    {"outbox push", &pushed, false},
};
constexpr std::size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

// Nodes inside another sale's verdict of a push: that sale's, not the one asked about.
bool inAnotherSale(const Json &reply, const reply_mutants::Pointer &at) {
    static const reply_mutants::Pointer details("/data/details");
    for (reply_mutants::Pointer p = at; !p.empty(); p = p.parent_pointer())
        if (p.parent_pointer() == details) return !reply[p].is_object() || json::textOf(reply[p], "transaction_uuid") != g_sale;
    return false;
}

// The mutants grow with the reply: larger ones are read by the readers alone.
constexpr std::size_t kMaxNodes = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const Reader &reader = kReaders[data[0] % kReaderCount];
    const std::vector<int> statuses = reply_mutants::serverErrorStatuses();
    const int status = statuses[data[1] % statuses.size()];
    const QByteArray body = fuzz::bytes(data + 2, size - 2);
    const std::optional<Json> decoded = json::parse(body, nullptr, json::Texts::Bounded);
    if (!decoded) return 0;
    const Json reply = ApiService::parseResponse(decoded, std::nullopt);

    g_sale.clear();
    if (reader.read == &pushed) {
        const QSet<QString> processed = SyncService::processedSales(reply);
        if (processed.isEmpty()) return 0;
        g_sale = *processed.begin();
    }
    if (reader.read(reply) != Outcome::Done) return 0;

    std::vector<reply_mutants::Pointer> nodes;
    reply_mutants::structuredNodes(reply, reply_mutants::Pointer(), nodes);
    if (nodes.size() <= kMaxNodes) {
        const auto skip = [&](const reply_mutants::Pointer &at) { return reader.read == &pushed && inAnotherSale(reply, at); };
        for (const reply_mutants::Mutant &m : reply_mutants::withFailureMarkers(reply, skip))
            fuzz::check(reader.read(m.reply) != Outcome::Done, "a yes with a failure marker put in is taken as a yes");
        for (const reply_mutants::Mutant &m : reply_mutants::withYesWordsReplaced(reply, reader.read == &pushed, skip))
            fuzz::check(reader.read(m.reply) != Outcome::Done, "a yes with a yes word swapped is taken as a yes");
        // The other half: the same yes as a back-office decorates it stays a yes (short of the
        // walk's bound on members, which the decorations could pass).
        std::vector<reply_mutants::Pointer> leaves;
        reply_mutants::leaves(reply, reply_mutants::Pointer(), leaves);
        if (leaves.size() <= 256) {
            const bool statusRule = std::string_view(reader.name) == "purchase";
            for (const reply_mutants::Mutant &m :
                 reply_mutants::ordinaryDecorations(reply, std::string_view(reader.name) == "shift close", reader.read == &pushed)) {
                if (statusRule && m.how == "status 200 beside success") continue;
                fuzz::check(reader.read(m.reply) == Outcome::Done, "an ordinary success is not taken as a yes");
            }
        }
    }
    for (const bool asText : {false, true}) {
        const Outcome outcome = reader.read(reply_mutants::withServerError(reply, status, asText).reply);
        fuzz::check(outcome != Outcome::Done, "a server error is taken as a yes");
        if (reader.refuses) fuzz::check(outcome != Outcome::Refused, "a server error is taken as a clean refusal");
    }
    return 0;
}
