#pragma once
#include <climits>
#include <new>
#include "foundation/Array.h"
#include "foundation/Check.h"
#include "foundation/ObjectList.h"
#include "foundation/wstring.h"

// The hash of a key type, shared by every map over that key type.
template <class K>
class KeyHash {
public:
    virtual ~KeyHash() = default;
    virtual int hash(const K& key) const = 0;
};

// Keys are equal by lstrcmpW (case-sensitive, user locale); a key without a buffer is an
// argument error.
inline bool mapKeysEqual(const wstring& a, const wstring& b)
{
    CheckArg(a.c_str() != nullptr && b.c_str() != nullptr);
    return lstrcmpW(a.c_str(), b.c_str()) == 0;
}

template <class K>
bool mapKeysEqual(const K& a, const K& b)
{
    return a == b;
}

// A chained hash map with a fixed number of buckets: it never rehashes, chains just grow.
// New keys go to the front of their chain; replacing a value keeps the chain's order.
template <class K, class V>
class Map {
public:
    using HashKey = KeyHash<K>;

    template <class EK, class EV>
    struct Elem {
        Elem(const EK& key, const EV& value) : key(key), value(value) {}
        EK key;
        EV value;
    };
    using Entry = Elem<K, V>;
    using Chain = ObjectList<Entry>;

    // bucketCount below 1, or 2 and more without a hasher: Exception(87).
    Map(int bucketCount, HashKey* hasher) : hasher(hasher)
    {
        CheckArg(bucketCount > 0 && (bucketCount < 2 || hasher != nullptr));
        if (!buckets.resize(bucketCount)) {
            ThrowLastError();
        }
    }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    virtual ~Map() { clear(); }

    int bucketCount() const { return buckets.count(); }

    int bucketOf(const K& key) const
    {
        int n = buckets.count();
        int h = hasher != nullptr ? hasher->hash(key) : 0;
        if (h < 0 && h != INT_MIN) {
            h = -h;
        }
        h %= n;
        if (h < 0) {
            h = 0;
        } else if (h >= n) {
            h = n - 1;
        }
        return h;
    }

    // True when key is present; list is the key's chain (null when the bucket is empty) and,
    // when found, its cursor is on the key's element.
    bool find(const K& key, Chain*& list) const
    {
        list = buckets[bucketOf(key)];
        if (list == nullptr) {
            return false;
        }
        for (bool more = list->moveFirst(); more; more = list->moveNext()) {
            if (mapKeysEqual(list->currentItem()->key, key)) {
                return true;
            }
        }
        return false;
    }

    bool contains(const K& key) const
    {
        Chain* list = nullptr;
        return find(key, list);
    }

    // A missing key: Exception(87).
    V& get(const K& key) const
    {
        Chain* list = nullptr;
        CheckArg(find(key, list));
        return list->currentItem()->value;
    }

    void set(const K& key, const V& value)
    {
        Entry* entry = CheckAlloc(new (std::nothrow) Entry(key, value));
        Chain* list = nullptr;
        bool found;
        try {
            found = find(key, list);
        } catch (...) {
            delete entry;
            throw;
        }
        if (list == nullptr) {
            list = new (std::nothrow) Chain(true);
            if (list == nullptr) {
                delete entry;
                throw Exception(ERROR_NOT_ENOUGH_MEMORY);
            }
            buckets[bucketOf(key)] = list;
        }
        if (found) {
            list->replaceCurrent(entry);
            return;
        }
        bool stored;
        if (list->count() == 0) {
            stored = list->append(entry);
        } else {
            list->moveFirst();
            stored = list->insertBefore(entry);
        }
        // A refused entry has already been deleted by its chain.
        if (!stored) {
            ThrowLastError();
        }
    }

    // The number of keys in all chains.
    int size() const
    {
        int total = 0;
        for (int i = 0; i < buckets.count(); ++i) {
            if (buckets[i] != nullptr) {
                total += buckets[i]->count();
            }
        }
        return total;
    }

    // The chain of one bucket, null until its first key.
    Chain* bucket(int index) const { return buckets[index]; }

    // Deletes every chain with its elements; the bucket count stays, so the map remains
    // usable.
    void clear()
    {
        for (int i = 0; i < buckets.count(); ++i) {
            delete buckets[i];
            buckets[i] = nullptr;
        }
    }

private:
    Array<Chain*> buckets;
    HashKey* hasher;
};

// The sum of the key's UTF-16 code units: anagrams collide and the empty key hashes to 0.
class StringHashKey : public KeyHash<wstring> {
public:
    int hash(const wstring& key) const override;
};

// A string-keyed map with 11 buckets and its own hash.
template <class V>
class StringKeyMap : public Map<wstring, V> {
public:
    StringKeyMap() : Map<wstring, V>(11, &stringHash) {}

private:
    StringHashKey stringHash;
};
