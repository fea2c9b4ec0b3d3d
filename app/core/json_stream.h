#pragma once
// A JSON reply parsed while its bytes arrive, on a thread of its own, with one list of it
// handed out element by element: a large list never waits for the last byte to be parsed,
// and never stands in memory as a whole tree.
//
//     auto stream = std::make_shared<json::ListStream>(std::vector<std::string>{"data", "products"}, sink);
//     stream->feed(bytes); ... stream->finish();   // from the reader, in order
//     std::optional<Json> rest = co_await stream->result();
//
// The same text gives what json::parse() gives (the same texts are refused), except that the list at `path` (a member of
// nested objects from the root) is left empty in the tree: its elements went to the sink, in
// their order, in batches. A member of the same name met again (a repeated key, whose later
// value wins) starts the list over: `onListStart` tells the sink to forget what it got.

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
    };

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

    // After finish() or fail(): the tree without the list's elements, or none when the text
    // is not JSON or the stream failed. Completes on the awaiting thread's event loop.
    QCoro::Task<std::optional<Json>> result();

    // Why the text was refused when result() gave none (valid once result() completed): a
    // NUL byte or nesting deeper than json::kMaxDepth stop the parse as soon as they arrive.
    ParseError error() const;

    // Counts of the list as last started (valid once result() completed).
    bool listFound() const;
    std::size_t elementCount() const;

    struct State; // the parse's state (internal)

private:
    std::shared_ptr<State> m_state;
};

} // namespace json
