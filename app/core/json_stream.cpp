#include "core/json_stream.h"

#include "core/utils/trace.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <streambuf>
#include <thread>

namespace json {

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

} // namespace

struct ListStream::State {
    std::vector<std::string> path;
    Sink sink;
    std::size_t batchSize = 256;

    // The bytes waiting for the parser.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<QByteArray> chunks;
    bool finished = false;
    bool failed = false;

    std::thread thread;
    bool fed = false; // the thread was started (bytes were fed)
    QPromise<void> done;
    QFuture<void> doneFuture;
    // Written by the parsing thread before `done` finishes.
    std::optional<Json> tree;
    bool listFound = false;
    std::size_t elements = 0;

    // The next bytes; empty at the end of the text (or at once after a failure).
    QByteArray next() {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return failed || finished || !chunks.empty(); });
        if (failed || chunks.empty()) return {};
        QByteArray out = std::move(chunks.front());
        chunks.pop_front();
        return out;
    }
    bool hasFailed() {
        std::lock_guard lock(mutex);
        return failed;
    }
    void parse();
};

namespace {

// The fed bytes as a stream buffer: one chunk at a time, read in place.
class ChunkBuffer final : public std::streambuf {
public:
    explicit ChunkBuffer(ListStream::State &state) : m_state(state) {}

protected:
    int_type underflow() override {
        m_current = m_state.next();
        if (m_current.isEmpty()) return traits_type::eof();
        char *begin = const_cast<char *>(m_current.constData()); // read only: setg wants char *
        setg(begin, begin, begin + m_current.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    ListStream::State &m_state;
    QByteArray m_current;
};

// The SAX events of the document: the list's elements are built one by one and handed on,
// everything else goes into the tree.
class Splitter {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Splitter(ListStream::State &state, Json &tree) : m_state(state), m_tree(tree, false) {}

    bool null() { return value([](auto &b) { return b.null(); }); }
    bool boolean(bool v) { return value([v](auto &b) { return b.boolean(v); }); }
    bool number_integer(number_integer_t v) { return value([v](auto &b) { return b.number_integer(v); }); }
    bool number_unsigned(number_unsigned_t v) { return value([v](auto &b) { return b.number_unsigned(v); }); }
    bool number_float(number_float_t v, const string_t &s) { return value([&](auto &b) { return b.number_float(v, s); }); }
    bool string(string_t &v) { return value([&](auto &b) { return b.string(v); }); }
    bool binary(binary_t &v) { return value([&](auto &b) { return b.binary(v); }); }

    bool start_object(std::size_t n) {
        if (m_inList) return openElement([n](auto &b) { return b.start_object(n); });
        m_levels.push_back({true, {}});
        return m_tree.start_object(n);
    }
    bool end_object() {
        if (m_inList) return closeElement([](auto &b) { return b.end_object(); });
        m_levels.pop_back();
        return m_tree.end_object();
    }
    bool start_array(std::size_t n) {
        if (m_inList) return openElement([n](auto &b) { return b.start_array(n); });
        const bool list = atPath();
        m_levels.push_back({false, {}});
        if (!m_tree.start_array(n)) return false;
        if (list) {
            m_inList = true;
            m_state.listFound = true;
            m_state.elements = 0;
            m_batch.clear();
            if (m_state.sink.onListStart) m_state.sink.onListStart();
        }
        return true;
    }
    bool end_array() {
        if (m_inList && m_depth > 0) return closeElement([](auto &b) { return b.end_array(); });
        if (m_inList) {
            m_inList = false;
            flush();
        }
        m_levels.pop_back();
        return m_tree.end_array();
    }
    bool key(string_t &k) {
        if (m_inList) return m_element->key(k);
        m_levels.back().key = k;
        return m_tree.key(k);
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &last, const Exception &e) {
        m_errored = true;
        m_tree.parse_error(position, last, e);
        return false;
    }
    bool errored() const { return m_errored || m_tree.is_errored(); }

private:
    // The array opening now is the list: every enclosing value is an object, under the
    // path's keys.
    bool atPath() const {
        if (m_levels.size() != m_state.path.size()) return false;
        for (std::size_t i = 0; i < m_levels.size(); ++i)
            if (!m_levels[i].object || m_levels[i].key != m_state.path[i]) return false;
        return true;
    }

    template <class Event>
    bool value(Event &&event) {
        if (!m_inList) return event(m_tree);
        if (m_depth > 0) return event(*m_element);
        // A scalar element.
        Json element;
        DomBuilder builder(element, false);
        if (!event(builder)) return false;
        push(std::move(element));
        return !m_state.hasFailed();
    }
    template <class Event>
    bool openElement(Event &&event) {
        if (m_depth == 0) {
            m_current = Json();
            m_element.emplace(m_current, false);
        }
        ++m_depth;
        return event(*m_element);
    }
    template <class Event>
    bool closeElement(Event &&event) {
        if (!event(*m_element)) return false;
        if (--m_depth > 0) return true;
        m_element.reset();
        push(std::move(m_current));
        m_current = Json();
        // A stream given up stops the parse here.
        return !m_state.hasFailed();
    }
    void push(Json element) {
        ++m_state.elements;
        m_batch.push_back(std::move(element));
        if (m_batch.size() >= m_state.batchSize) flush();
    }
    void flush() {
        if (m_batch.empty()) return;
        if (m_state.sink.onElements) m_state.sink.onElements(std::move(m_batch));
        m_batch = std::vector<Json>();
        m_batch.reserve(m_state.batchSize);
    }

    struct Level {
        bool object = false;
        std::string key; // the last key met, for objects
    };

    ListStream::State &m_state;
    DomBuilder m_tree;
    std::vector<Level> m_levels;
    bool m_inList = false;
    int m_depth = 0; // nesting inside the current element
    Json m_current;
    std::optional<DomBuilder> m_element;
    std::vector<Json> m_batch;
    bool m_errored = false;
};

} // namespace

void ListStream::State::parse() {
    Json root;
    bool ok = false;
    {
        ChunkBuffer buffer(*this);
        std::istream in(&buffer);
        Splitter splitter(*this, root);
        try {
            ok = Json::sax_parse(in, &splitter, nlohmann::json::input_format_t::json, true) && !splitter.errored();
        } catch (...) {
            ok = false; // a value the tree cannot hold (the library throws for it)
        }
    }
    ok = ok && !hasFailed();
    if (trace::enabled()) trace::mark(QStringLiteral("stream: parse done, %1 list elements").arg(elements));
    if (ok) tree = std::move(root);
    {
        std::lock_guard lock(mutex);
        chunks.clear(); // after a failure, what was still queued
    }
    if (sink.onParsed) sink.onParsed(ok);
    done.finish();
}

ListStream::ListStream(std::vector<std::string> path, Sink sink, std::size_t batchSize)
    : m_state(std::make_shared<State>()) {
    m_state->path = std::move(path);
    m_state->sink = std::move(sink);
    m_state->batchSize = std::max<std::size_t>(1, batchSize);
    m_state->doneFuture = m_state->done.future();
    m_state->done.start();
}

ListStream::~ListStream() {
    fail();
    if (m_state->thread.joinable()) m_state->thread.join();
    else m_state->done.finish();
}

void ListStream::feed(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    State &s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.finished || s.failed) return;
        s.chunks.push_back(std::move(bytes));
    }
    s.arrived.notify_one();
    if (!s.fed) {
        s.fed = true;
        s.thread = std::thread([state = m_state.get()] { state->parse(); });
    }
}

void ListStream::finish() {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->failed) return;
        m_state->finished = true;
    }
    m_state->arrived.notify_one();
}

void ListStream::fail() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->failed = true;
    }
    m_state->arrived.notify_one();
}

bool ListStream::started() const { return m_state->fed; }

QCoro::Task<std::optional<Json>> ListStream::result() {
    std::shared_ptr<State> state = m_state;
    if (!state->fed) co_return std::nullopt; // nothing was fed
    QFuture<void> done = state->doneFuture;
    co_await done;
    if (state->thread.joinable()) state->thread.join();
    std::optional<Json> out = std::move(state->tree);
    state->tree.reset();
    co_return out;
}

bool ListStream::listFound() const { return m_state->listFound; }
std::size_t ListStream::elementCount() const { return m_state->elements; }

} // namespace json
