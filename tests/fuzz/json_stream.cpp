// The streamed list parser against the whole-reply parser: the reply (the input after its first
// byte) is fed to json::ListStream in pieces whose sizes the first byte chooses, with the
// product pull's list path. Both must accept exactly the texts the program takes from outside
// (JSON without NUL bytes, nested within json::kMaxDepth), but for the stream's limit on the size
// of one element or of the text around the list; on an accepted text the stream's tree
// is the whole tree with the list left empty, and the elements handed to the sink (after the
// last start of the list) are the whole tree's list, in order. Both read a reply's texts
// bounded: the whole parser takes the same texts either way, and its bounded tree is the tree
// read whole with each text bounded (fuzz::boundedAsReply), which reads back as itself.

#include "fuzz_support.h"

#include "core/json.h"
#include "core/json_stream.h"

#include <QCoroTask>
#include <mutex>
#include <vector>

namespace {

// Sizes of the pieces: a small generator seeded by the selector byte, from 1 byte to a few KB
// (the first few hundred pieces small unless the selector asks for large ones throughout).
class PieceSizes {
public:
    explicit PieceSizes(uint8_t selector) : m_state(0x9E3779B9u ^ (uint32_t(selector) * 0x85EBCA6Bu)), m_large(selector & 0x80) {}
    std::size_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return 1 + m_state % (m_large || ++m_pieces > 512 ? 4096 : 16);
    }

private:
    uint32_t m_state;
    bool m_large;
    int m_pieces = 0;
};

// The list at data.products when every value on the way is an object.
const Json *listAtPath(const Json &tree) {
    const Json *data = json::member(tree, "data");
    return data ? json::member(*data, "products") : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzz::ensureApplication();
    const uint8_t selector = data[0];
    const QByteArray text = fuzz::bytes(data + 1, size - 1);

    std::mutex mutex;
    std::vector<Json> elements;
    json::ListStream::Sink sink;
    sink.onListStart = [&] {
        std::lock_guard lock(mutex);
        elements.clear();
    };
    sink.onBatch = [&](std::any &&batch) {
        auto parsed = std::any_cast<std::vector<Json>>(std::move(batch));
        std::lock_guard lock(mutex);
        for (Json &e : parsed) elements.push_back(std::move(e));
    };
    // Small batches too, so that the order of batches parsed side by side is put to the test.
    const std::size_t batchSize = (selector & 0x40) ? 1 + selector % 4 : 256;
    auto stream = std::make_shared<json::ListStream>(std::vector<std::string>{"data", "products"}, std::move(sink), batchSize);
    PieceSizes sizes(selector);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype piece = std::min<qsizetype>(qsizetype(sizes.next()), text.size() - at);
        stream->feed(text.mid(at, piece));
        at += piece;
    }
    stream->finish();
    const std::optional<Json> streamed = QCoro::waitFor(stream->result());
    const std::optional<Json> asIs = json::parse(text);
    const std::optional<Json> whole = json::parse(text, nullptr, json::Texts::Bounded);

    fuzz::check(asIs.has_value() == fuzz::acceptable(text), "the whole-reply parser accepts what it must refuse, or refuses what it must accept");
    fuzz::check(whole.has_value() == asIs.has_value(), "bounding the texts changed whether the text is taken");
    if (whole) {
        fuzz::check(fuzz::allBounded(*whole), "a reply's tree holds a text past the bound");
        if (const std::optional<Json> expected = fuzz::boundedAsReply(*asIs))
            fuzz::check(*whole == *expected, "a reply's texts were not bounded as the rule says");
        const QByteArray again = json::dumpBytes(*whole);
        const std::optional<Json> reread = json::parse(again, nullptr, json::Texts::Bounded);
        fuzz::check(reread && *reread == *whole, "a bounded tree reads back as another tree");
    }
    // The stream alone holds no element, and nothing outside the list, larger than its limit:
    // only a text longer than that may be refused for it.
    if (!streamed && stream->error() == json::ParseError::TooLarge) {
        fuzz::check(std::size_t(text.size()) > json::ListStream::kMaxPieceBytes, "a small text refused as too large");
        return 0;
    }
    fuzz::check(whole.has_value() == streamed.has_value(), "the two parsers disagree on whether the text is JSON");
    if (!whole) return 0;
    const Json *list = listAtPath(*whole);
    if (!list || !list->is_array()) {
        // No list where the pull reads it: the tree is the whole tree (the pull then refuses it).
        fuzz::check(*streamed == *whole, "the stream's tree differs from the whole tree");
        return 0;
    }
    fuzz::check(stream->listFound(), "the stream missed the list");
    fuzz::check(stream->elementCount() == list->size(), "the stream counted another number of elements");
    Json expected = *whole;
    expected["data"]["products"] = Json::array();
    fuzz::check(*streamed == expected, "the stream's tree is not the whole tree with the list left empty");
    std::lock_guard lock(mutex);
    fuzz::check(elements.size() == list->size(), "the sink got another number of elements");
    for (std::size_t i = 0; i < elements.size(); ++i)
        fuzz::check(elements[i] == (*list)[i], "an element handed to the sink differs from the whole tree's");
    return 0;
}
