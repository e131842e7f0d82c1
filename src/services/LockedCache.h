#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <limits>
#include <list>
#include <optional>
#include <utility>

// A cache any thread may use; one lock guards the table and is never held while a value is made,
// so two threads missing the same key may both make it (the later store wins).
//
// Overflow::evictLeastRecent: after an insertion, the least recently used entries leave until the
// count and the total cost are within their limits (the newest entry always stays). A lookup
// counts as a use.
// Overflow::clearAll: an insertion into a table already holding more than the count limit empties
// it first.
template <typename Key, typename Value>
class LockedCache
{
public:
    enum class Overflow { evictLeastRecent, clearAll };
    struct Limits
    {
        qsizetype count = std::numeric_limits<qsizetype>::max();
        qint64 cost = std::numeric_limits<qint64>::max();
        Overflow overflow = Overflow::evictLeastRecent;
    };

    explicit LockedCache(Limits limits = {}) : m_limits(limits) {}

    std::optional<Value> object(const Key &key)
    {
        QMutexLocker locker(&m_lock);
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, *it);
        return (*it)->value;
    }

    // The cached value, else `make()` stored at `cost`.
    template <typename Make>
    Value objectOr(const Key &key, Make make, qint64 cost = 1)
    {
        if (std::optional<Value> hit = object(key))
            return *std::move(hit);
        Value value = make();
        insert(key, value, cost);
        return value;
    }

    void insert(const Key &key, const Value &value, qint64 cost = 1)
    {
        QMutexLocker locker(&m_lock);
        if (m_limits.overflow == Overflow::clearAll && qsizetype(m_order.size()) > m_limits.count)
            clearLocked();
        if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
            m_totalCost -= (*it)->cost;
            m_order.erase(*it);
            m_index.erase(it);
        }
        m_order.push_front(Entry{key, value, cost});
        m_index.insert(key, m_order.begin());
        m_totalCost += cost;
        if (m_limits.overflow != Overflow::evictLeastRecent)
            return;
        while (m_order.size() > 1
               && (m_totalCost > m_limits.cost || qsizetype(m_order.size()) > m_limits.count)) {
            m_totalCost -= m_order.back().cost;
            m_index.remove(m_order.back().key);
            m_order.pop_back();
        }
    }

    bool contains(const Key &key) const
    {
        QMutexLocker locker(&m_lock);
        return m_index.contains(key);
    }

    void clear()
    {
        QMutexLocker locker(&m_lock);
        clearLocked();
    }

    qsizetype count() const
    {
        QMutexLocker locker(&m_lock);
        return qsizetype(m_order.size());
    }

    qint64 totalCost() const
    {
        QMutexLocker locker(&m_lock);
        return m_totalCost;
    }

    const Limits &limits() const { return m_limits; }

    // Keys from least to most recently used.
    QList<Key> keysLeastRecentFirst() const
    {
        QMutexLocker locker(&m_lock);
        QList<Key> keys;
        keys.reserve(qsizetype(m_order.size()));
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
            keys.append(it->key);
        return keys;
    }

private:
    struct Entry
    {
        Key key;
        Value value;
        qint64 cost;
    };

    void clearLocked()
    {
        m_order.clear();
        m_index.clear();
        m_totalCost = 0;
    }

    const Limits m_limits;
    mutable QMutex m_lock;
    std::list<Entry> m_order; // most recent first
    QHash<Key, typename std::list<Entry>::iterator> m_index;
    qint64 m_totalCost = 0;
};
