#pragma once
// A JSON reply parsed while its bytes arrive, on a thread of its own, with one list of it
// handed out element by element: a large list never waits for the last byte to be parsed,
// and never stands in memory as a whole tree.
//
//     auto stream = std::make_shared<json::ListStream>(std::vector<std::string>{"data", "products"}, sink);
//     stream->feed(bytes); ... stream->finish();   // from the reader, in order
//     std::optional<Json> rest = co_await stream->result();
//
// The text is a reply: its texts are bounded as json::parse() bounds them with Texts::Bounded.
// The same text gives what that parse gives (the same texts are refused), except that the list at `path` (a member of
// nested objects from the root) is left empty in the tree: its elements went to the sink, in
// their order, in batches. A member of the same name met again (a repeated key, whose later
// value wins) starts the list over: `onListStart` tells the sink to forget what it got.
// Beyond that, no piece of the text is held larger than its limit (below): an element of the
// list, or everything outside it, past kMaxPieceBytes refuses the text as it arrives
// (ParseError::TooLarge), whatever the size of the whole.

#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace json {

class ListStream {
public:
    // The list's elements go to the sink a batch at a time: each batch is parsed, then given
    // to `prepare` on a thread of the pool (batches in no particular order, several at once),
    // and what `prepare` makes of it goes to `onBatch`, one batch after the other in the
    // list's order (on some thread of the stream's). Without `prepare` the batch itself (a
    // std::vector<Json>) goes on.
    struct Sink {
        std::function<void()> onListStart; // in order with the batches
        std::function<std::any(std::vector<Json> &&elements)> prepare;
        std::function<void(std::any &&batch)> onBatch;
        // Once the whole text was fed and is JSON, every batch handed over: the tree without
        // the list's elements and whether the list was found, on the stream's thread, before
        // result() completes (not called for a text that failed). Must not throw.
        std::function<void(const Json &rest, bool listFound)> onEnd;
        // Whether the sink has more batches on hand than it likes (any thread): the stream then
        // asks its reader to wait (wantsMore()).
        std::function<bool()> backedUp;
    };

    // One element of the list, and the text outside the list, are at most this long: far above
    // any record or envelope of a real reply (a product record is well under a kilobyte), and
    // small enough that the tree the library makes of one (up to twenty times the text) stays
    // small.
    static constexpr std::size_t kMaxPieceBytes = 1024 * 1024;
    // A batch is handed on once it holds this much text, whatever its count: the trees of the
    // batches parsed side by side stay small however wide their elements are.
    static constexpr std::size_t kMaxBatchBytes = 256 * 1024;
    // Batches parsed or waiting for the pool, not yet handed on: the scan waits for room
    // rather than queue more (a reply that comes faster than its batches are parsed waits in
    // the connection, not in memory).
    static constexpr std::size_t kMaxBatchesInFlight = 32;
    // Bytes fed and not yet scanned past which the stream asks its reader to wait (wantsMore()).
    static constexpr std::size_t kMaxQueuedBytes = 2 * 1024 * 1024;

    ListStream(std::vector<std::string> path, Sink sink, std::size_t batchSize = 256);
    // Ends a parse still running as a failure and waits for its thread.
    ~ListStream();
    ListStream(const ListStream &) = delete;
    ListStream &operator=(const ListStream &) = delete;

    // The next bytes of the text (any thread, one at a time, in order). The first call
    // starts the parsing thread.
    void feed(QByteArray bytes);
    // Every byte has been fed.
    void finish();
    // The text stops here and is not to be used (a broken or abandoned reply): the parse
    // ends as a failure.
    void fail();
    bool started() const;
    // Whether the scan and the sink keep up: false while more than kMaxQueuedBytes wait for the
    // scan or the sink is backed up, and then the reader holds back its next bytes for a moment
    // (feed() still takes them).
    bool wantsMore() const;

    // After finish() or fail(): the tree without the list's elements, or none when the text
    // is not JSON or the stream failed. Completes on the awaiting thread's event loop.
    QCoro::Task<std::optional<Json>> result();

    // Why the text was refused when result() gave none (valid once result() completed): a
    // NUL byte, nesting deeper than json::kMaxDepth or a piece past kMaxPieceBytes stop the
    // parse as soon as they arrive.
    ParseError error() const;

    // Counts of the list as last started (valid once result() completed).
    bool listFound() const;
    std::size_t elementCount() const;

    struct State; // the parse's state (internal)

private:
    std::shared_ptr<State> m_state;
};

} // namespace json
