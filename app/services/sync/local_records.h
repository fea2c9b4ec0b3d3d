#pragma once
// Records of the local product search, each decoded from its stored JSON when it is first
// read: a search that lists every product costs no decoding for the rows never looked at.
// Read it from one thread at a time (a record is decoded in place on first access).

#include "core/json.h"

#include <QByteArray>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

class LocalRecords {
public:
    LocalRecords() = default;
    // Texts that each hold one JSON object.
    explicit LocalRecords(std::vector<QByteArray> texts);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Json &operator[](std::size_t i) const;
    const Json &at(std::size_t i) const;
    const Json &front() const { return (*this)[0]; }
    const Json &back() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json *;
        using reference = const Json &;
        const_iterator() = default;
        const_iterator(const LocalRecords *records, std::size_t at) : m_records(records), m_at(at) {}
        reference operator*() const { return (*m_records)[m_at]; }
        pointer operator->() const { return &(*m_records)[m_at]; }
        const_iterator &operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at && m_records == other.m_records; }

    private:
        const LocalRecords *m_records = nullptr;
        std::size_t m_at = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Every record decoded.
    operator std::vector<Json>() const;

private:
    struct Entry {
        QByteArray text;
        std::optional<Json> record; // once read
    };
    mutable std::vector<Entry> m_entries;
};
