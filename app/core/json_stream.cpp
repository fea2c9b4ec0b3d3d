#include "core/json_stream.h"

#include "core/utils/trace.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// How the text is read: one pass over the bytes as they come finds the structure (strings,
// nesting, the keys on the way to the list) and cuts out the list's elements; each element's
// text is parsed by the JSON library on the pool's threads, a batch at a time, and the batches
// are handed on in their order; the rest of the text, with the list left as "[]", is parsed by
// the library at the end. So every value is read by the same parser, with the same rules, as
// parse() reads the whole text: the whole text is JSON exactly when the rest and every element
// are, with elements separated by commas only. What parse() refuses before the library sees
// it is refused here as the bytes arrive: a NUL byte anywhere, nesting deeper than
// json::kMaxDepth, and (as the library does) anything but blanks after the root value; and,
// beyond what parse() checks, an element or the rest larger than kMaxPieceBytes. The scan
// stops at the first of them: nothing of the text is kept or handed on after it.

namespace json {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The threads that parse the batches: a quarter of the processors (at least one, at most two), so
// that a large reply leaves processors to the event loop's thread, the reader and the
// database's worker, which it keeps busy too. Kept for the life of the process.
QThreadPool &parsePool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 4, 1, 2));
        return p;
    }();
    return *pool;
}

// Element texts of one batch, one after the other.
struct TextBatch {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // offset, length
};

} // namespace

struct ListStream::State {
    std::vector<std::string> path;
    Sink sink;
    std::size_t batchSize = 256;

    // The bytes waiting for the scan.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<QByteArray> chunks;
    std::atomic<std::size_t> queuedBytes{0}; // in `chunks`
    bool finished = false;
    bool failed = false;

    std::thread thread;
    bool fed = false; // the thread was started (bytes were fed)
    QPromise<void> done;
    QFuture<void> doneFuture;
    // Written by the scanning thread before `done` finishes.
    std::optional<Json> tree;
    ParseError error = ParseError::None; // why the text was refused
    bool listFound = false;
    std::size_t elements = 0;

    // Batches parsed on the pool, handed to the sink in their order (a list start is an
    // entry of that order too).
    struct Delivery {
        std::mutex mutex;
        std::condition_variable settled;
        std::map<std::size_t, std::optional<std::any>> ready; // none: the list starts over
        std::size_t next = 0;
        std::size_t issued = 0;
        bool badElement = false;
        ParseError elementError = ParseError::None;
    } delivery;

    // The member name of the list (none for a list at the root).
    std::string_view listMember() const { return path.empty() ? std::string_view() : std::string_view(path.back()); }

    // The next bytes; empty at the end of the text (or at once after a failure).
    QByteArray next() {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return failed || finished || !chunks.empty(); });
        if (failed || chunks.empty()) return {};
        QByteArray out = std::move(chunks.front());
        chunks.pop_front();
        queuedBytes.fetch_sub(std::size_t(out.size()), std::memory_order_relaxed);
        return out;
    }
    bool hasFailed() {
        std::lock_guard lock(mutex);
        return failed;
    }

    // Hands over what is ready in order (the delivery's lock held).
    void deliverReady() {
        for (auto it = delivery.ready.find(delivery.next); it != delivery.ready.end(); it = delivery.ready.find(delivery.next)) {
            if (!it->second) {
                if (sink.onListStart) sink.onListStart();
            } else if (sink.onBatch && it->second->has_value()) {
                sink.onBatch(std::move(*it->second));
            }
            delivery.ready.erase(it);
            ++delivery.next;
        }
        delivery.settled.notify_all();
    }
    void listStarts() {
        std::lock_guard lock(delivery.mutex);
        delivery.ready.emplace(delivery.issued++, std::nullopt);
        deliverReady();
    }
    // Parses a batch on the pool; its elements are handed over in order. An element may nest
    // as deep as what is left under the list (`maxDepth`).
    void parseOnPool(TextBatch batch, int maxDepth) {
        std::size_t index = 0;
        {
            std::unique_lock lock(delivery.mutex);
            // Room first: the batches ahead are parsed and handed on meanwhile (the wait ends
            // with the text given up too).
            delivery.settled.wait(lock, [this] {
                return delivery.issued - delivery.next < ListStream::kMaxBatchesInFlight || hasFailed();
            });
            index = delivery.issued++;
        }
        parsePool().start([this, index, maxDepth, batch = std::move(batch)] {
            std::vector<Json> elements;
            elements.reserve(batch.spans.size());
            bool bad = false;
            ParseError why = ParseError::None;
            for (const auto &[offset, length] : batch.spans) {
                const char *begin = batch.text.data() + offset;
                std::optional<Json> element =
                    json::parseListElement(begin, begin + length, maxDepth, &why, Texts::Bounded, listMember());
                if (!element) {
                    bad = true;
                    break;
                }
                elements.push_back(std::move(*element));
            }
            std::any prepared;
            if (!bad) prepared = sink.prepare ? sink.prepare(std::move(elements)) : std::any(std::move(elements));
            std::lock_guard lock(delivery.mutex);
            if (bad && !delivery.badElement) {
                delivery.badElement = true;
                delivery.elementError = why;
            }
            delivery.ready.emplace(index, std::move(prepared));
            deliverReady();
        });
    }
    // Waits until every batch was handed over; false, with why, when an element was no JSON.
    bool settle(ParseError *why) {
        std::unique_lock lock(delivery.mutex);
        delivery.settled.wait(lock, [this] { return delivery.next == delivery.issued; });
        *why = delivery.elementError;
        return !delivery.badElement;
    }

    void scan();
};

namespace {

// One pass over the text's structure (see the top of the file).
class Scanner {
public:
    explicit Scanner(ListStream::State &state) : m_state(state) {}

    void read(const char *data, std::size_t size) {
        if (m_broken) return; // the text was refused: the rest is not looked at
        if (std::memchr(data, 0, size)) {
            refuse(ParseError::NulByte);
            return;
        }
        std::size_t i = 0;
        if (m_atStart) i = skipByteOrderMark(data, size);
        while (i < size && !m_broken) {
            // Runs that change nothing of the structure are copied whole: the inside of a
            // string up to its quote or escape, and inside an element everything up to the
            // next string or bracket.
            const bool plainString = m_inString && !m_escaped && !m_keyCapture;
            const bool insideElement = !m_inString && m_inList && m_levels.size() > m_listDepth;
            if (plainString || insideElement) {
                std::size_t j = i;
                if (plainString)
                    while (j < size && data[j] != '"' && data[j] != '\\') ++j;
                else
                    while (j < size && !isStructural(data[j])) ++j;
                putRun(data + i, j - i);
                i = j;
                if (i == size) break;
            }
            step(data[i++]);
        }
        // Checked once a piece: the text held goes past its limit by one piece at most.
        if (!m_broken && (m_rest.size() > ListStream::kMaxPieceBytes ||
                          (inElement() && m_batch.text.size() - m_elementStart > ListStream::kMaxPieceBytes)))
            refuse(ParseError::TooLarge);
    }
    // After the last byte: whether the structure was whole enough to be cut as it was.
    bool end() {
        if (m_inList) refuse(); // the list never closed
        flush();
        return !m_broken;
    }
    std::string &rest() { return m_rest; }
    ParseError error() const { return m_error; }

private:
    struct Level {
        bool object = false;
        bool expectKey = false; // in an object, the next string is a key
        std::string key;        // the last key met, for objects
    };

    static bool isStructural(char c) { return c == '"' || c == '{' || c == '}' || c == '[' || c == ']'; }
    // Whether the byte belongs to the list's current element.
    bool inElement() const { return m_inList && (m_levels.size() > m_listDepth || m_elementStarted); }
    void put(char c) {
        if (inElement()) m_batch.text += c;
        else m_rest += c;
    }
    void putRun(const char *run, std::size_t size) {
        if (inElement()) m_batch.text.append(run, size);
        else m_rest.append(run, size);
    }

    // The text is refused: what was gathered goes, and nothing more is handed on.
    void refuse(ParseError why = ParseError::Syntax) {
        if (!m_broken) m_error = why;
        m_broken = true;
        m_inList = false;
        m_batch = TextBatch();
        std::string().swap(m_rest);
        std::string().swap(m_key);
        std::vector<Level>().swap(m_levels);
    }

    // A byte order mark at the very start is skipped by the library, as a blank: so it is here
    // (it stays in the rest). Gives where the text proper starts in this first piece.
    std::size_t skipByteOrderMark(const char *data, std::size_t size) {
        static constexpr char kMark[] = "\xEF\xBB\xBF";
        std::size_t i = 0;
        while (i < size && m_markMatched < 3 && data[i] == kMark[m_markMatched]) {
            m_rest += data[i++];
            ++m_markMatched;
        }
        // Anything else (a partial mark included) is read as text, which the library refuses.
        if (m_markMatched == 3 || i < size) m_atStart = false;
        if (i < size && m_markMatched > 0 && m_markMatched < 3) m_markMatched = 3;
        return i;
    }

    void step(char c) {
        if (m_inString) {
            put(c);
            if (m_escaped) {
                m_escaped = false;
                if (m_keyCapture) m_key += c;
            } else if (c == '\\') {
                m_escaped = true;
                if (m_keyCapture) m_key += c;
            } else if (c == '"') {
                m_inString = false;
                if (m_keyCapture) finishKey();
                if (m_levels.empty()) m_rootEnded = true;
            } else if (m_keyCapture) {
                m_key += c;
            }
            return;
        }
        if (m_inList && m_levels.size() == m_listDepth) {
            // Between or inside the list's elements, at the list's own level.
            if (c == ',') {
                endElement(false);
                return;
            }
            if (c == ']') {
                endElement(true);
                if (m_broken) return;
                m_inList = false;
                m_levels.pop_back();
                if (m_levels.empty()) m_rootEnded = true;
                m_rest += c;
                flush();
                return;
            }
            if (isBlank(c)) {
                if (m_elementStarted) m_batch.text += c;
                return;
            }
            if (!m_elementStarted) m_elementStart = m_batch.text.size();
            m_elementStarted = true;
        }
        if (m_levels.empty() && !isBlank(c)) {
            // At the top: only one value may stand there. A second one (after an object, a
            // list or a text) is refused at once, so its members never reach the sink.
            const bool opensValue = c == '{' || c == '[' || c == '"';
            if (m_rootEnded || (m_rootStarted && opensValue)) {
                refuse();
                return;
            }
            m_rootStarted = true;
        }
        put(c);
        switch (c) {
        case '"':
            m_inString = true;
            m_keyCapture = !m_inList && !m_levels.empty() && m_levels.back().object && m_levels.back().expectKey;
            m_key.clear();
            break;
        case '{':
            if (!enter()) return;
            m_levels.push_back({true, true, {}});
            break;
        case '[':
            if (!enter()) return;
            if (!m_inList && atPath()) {
                m_levels.push_back({});
                m_inList = true;
                m_listDepth = m_levels.size();
                m_elementStarted = false;
                m_separatorPending = false;
                m_state.listFound = true;
                m_state.elements = 0;
                flush();
                m_state.listStarts();
            } else {
                m_levels.push_back({});
            }
            break;
        case '}':
        case ']':
            if (m_levels.empty()) {
                refuse(); // the parse of the rest would say so too
                return;
            }
            m_levels.pop_back();
            if (m_levels.empty()) m_rootEnded = true;
            break;
        case ':':
            if (!m_levels.empty() && m_levels.back().object) m_levels.back().expectKey = false;
            break;
        case ',':
            if (!m_levels.empty() && m_levels.back().object) m_levels.back().expectKey = true;
            break;
        default: break;
        }
    }

    // One level deeper; false, with the text refused, past the limit.
    bool enter() {
        if (m_levels.size() < std::size_t(json::kMaxDepth)) return true;
        refuse(ParseError::TooDeep);
        return false;
    }

    void finishKey() {
        m_keyCapture = false;
        std::string key = m_key;
        if (key.find('\\') != std::string::npos) {
            // Escapes are read by the library.
            const std::string quoted = "\"" + key + "\"";
            const std::optional<Json> decoded = json::parse(quoted.data(), quoted.data() + quoted.size());
            key = decoded && decoded->is_string() ? decoded->get<std::string>() : std::string();
        }
        m_levels.back().key = std::move(key);
    }

    // The array opening now is the list: a value under the path's keys, every enclosing value
    // an object.
    bool atPath() const {
        if (m_levels.size() != m_state.path.size()) return false;
        for (std::size_t i = 0; i < m_levels.size(); ++i)
            if (!m_levels[i].object || m_levels[i].expectKey || m_levels[i].key != m_state.path[i]) return false;
        return true;
    }

    // A comma or the closing bracket at the list's level ends an element; only the closing
    // bracket of an empty list may come without one.
    void endElement(bool closing) {
        if (!m_elementStarted) {
            if (!closing || m_separatorPending) refuse(); // "[,", "[1,,2]", "[1,]"
            m_separatorPending = !closing;
            return;
        }
        m_separatorPending = !closing;
        if (m_batch.text.size() - m_elementStart > ListStream::kMaxPieceBytes) {
            refuse(ParseError::TooLarge); // (one still growing is refused at the end of a piece)
            return;
        }
        m_batch.spans.emplace_back(m_elementStart, m_batch.text.size() - m_elementStart);
        m_elementStarted = false;
        ++m_state.elements;
        if (m_batch.spans.size() >= m_state.batchSize || m_batch.text.size() >= ListStream::kMaxBatchBytes) flush();
    }
    void flush() {
        if (m_batch.spans.empty() || m_broken) return;
        m_state.parseOnPool(std::move(m_batch), json::kMaxDepth - int(m_listDepth));
        m_batch = TextBatch();
    }

    ListStream::State &m_state;
    std::vector<Level> m_levels;
    std::string m_rest; // the text without the list's elements
    bool m_inString = false;
    bool m_escaped = false;
    bool m_keyCapture = false;
    std::string m_key;
    bool m_inList = false;
    std::size_t m_listDepth = 0;
    bool m_elementStarted = false;
    bool m_separatorPending = false;
    std::size_t m_elementStart = 0; // in m_batch.text
    TextBatch m_batch;
    bool m_broken = false;
    ParseError m_error = ParseError::None;
    bool m_atStart = true;     // no byte read yet but a byte order mark
    int m_markMatched = 0;     // bytes of the byte order mark met
    bool m_rootStarted = false; // the root value has begun
    bool m_rootEnded = false;   // the root object, list or text has closed
};

} // namespace

void ListStream::State::scan() {
    Scanner scanner(*this);
    for (QByteArray chunk = next(); !chunk.isEmpty(); chunk = next())
        scanner.read(chunk.constData(), std::size_t(chunk.size()));
    const bool whole = scanner.end();
    ParseError why = scanner.error();
    ParseError elementWhy = ParseError::None;
    const bool elementsGood = settle(&elementWhy); // every batch handed over, whatever happened
    if (whole && !elementsGood) why = elementWhy;
    const bool ok = whole && elementsGood && !hasFailed();
    std::optional<Json> rest;
    if (ok) {
        std::string &text = scanner.rest();
        rest = json::parse(text.data(), text.data() + text.size(), kMaxDepth, &why, Texts::Bounded);
        std::string().swap(text);
    }
    if (trace::enabled()) trace::mark(QStringLiteral("stream: parse done, %1 list elements").arg(elements));
    if (rest && sink.onEnd) sink.onEnd(*rest, listFound);
    tree = std::move(rest);
    error = why;
    {
        std::lock_guard lock(mutex);
        chunks.clear(); // after a failure, what was still queued
        queuedBytes = 0;
    }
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
    else if (!m_state->fed) m_state->done.finish();
}

void ListStream::feed(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    State &s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.finished || s.failed) return;
        s.queuedBytes.fetch_add(std::size_t(bytes.size()), std::memory_order_relaxed);
        s.chunks.push_back(std::move(bytes));
    }
    s.arrived.notify_one();
    if (!s.fed) {
        s.fed = true;
        s.thread = std::thread([state = m_state.get()] {
            if (trace::enabled()) QThread::currentThread()->setObjectName(QStringLiteral("json-stream"));
            state->scan();
        });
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
    {
        std::lock_guard lock(m_state->delivery.mutex); // a scan waiting for room stops waiting
    }
    m_state->delivery.settled.notify_all();
}

bool ListStream::started() const { return m_state->fed; }

bool ListStream::wantsMore() const {
    const State &s = *m_state;
    return s.queuedBytes.load(std::memory_order_relaxed) <= kMaxQueuedBytes && !(s.sink.backedUp && s.sink.backedUp());
}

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
ParseError ListStream::error() const { return m_state->error; }
std::size_t ListStream::elementCount() const { return m_state->elements; }

} // namespace json
