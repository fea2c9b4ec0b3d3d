#include "services/sync/local_records.h"

#include <stdexcept>

LocalRecords::LocalRecords(std::vector<QByteArray> texts) {
    m_entries.reserve(texts.size());
    for (QByteArray &text : texts) m_entries.push_back(Entry{std::move(text), std::nullopt});
}

const Json &LocalRecords::operator[](std::size_t i) const {
    Entry &entry = m_entries[i];
    if (!entry.record) {
        // A stored text that is no JSON (or nests too deep) reads as a discarded value, as before.
        entry.record = json::parse(entry.text.constBegin(), entry.text.constEnd()).value_or(Json(Json::value_t::discarded));
        entry.text = QByteArray();
    }
    return *entry.record;
}

const Json &LocalRecords::at(std::size_t i) const {
    if (i >= m_entries.size()) throw std::out_of_range("LocalRecords::at");
    return (*this)[i];
}

LocalRecords::operator std::vector<Json>() const {
    std::vector<Json> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}
