#pragma once
#include "foundation/Map.h"
#include "foundation/ObjectArray.h"

// A map that keeps its keys in insertion order and refuses duplicates; iteration is by index
// over the keys.
template <class K, class V>
class Collection {
public:
    Collection(int bucketCount, typename Map<K, V>::HashKey* hasher) : keys(true), map(bucketCount, hasher) {}
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;
    virtual ~Collection() = default;

    // A key already present: Exception(87), and the first value stays.
    void add(const K& key, const V& value)
    {
        CheckArg(!map.contains(key));
        const K* copy = CheckAlloc(new (std::nothrow) K(key));
        if (!keys.add(copy)) {
            ThrowLastError();
        }
        try {
            map.set(key, value);
        } catch (...) {
            keys.removeAt(keys.count() - 1);
            throw;
        }
    }

    bool contains(const K& key) const { return map.contains(key); }
    // A missing key: Exception(87).
    V& get(const K& key) const { return map.get(key); }

    // An index outside: last error 87 and Exception(87).
    K keyAt(int index) const
    {
        const K* key = keys.get(index);
        if (key == nullptr) {
            ThrowLastError();
        }
        return *key;
    }

    int count() const { return keys.count(); }
    int bucketCount() const { return map.bucketCount(); }

protected:
    // Adds every key of other, in its order, with other's value for it.
    void addAll(const Collection& other)
    {
        int n = other.count();
        for (int i = 0; i < n; ++i) {
            K key = other.keyAt(i);
            add(key, other.get(key));
        }
    }

private:
    ObjectArray<const K> keys;
    Map<K, V> map;
};

// A string-keyed collection with 11 buckets and its own hash.
template <class V>
class StringKeyCollection : public Collection<wstring, V> {
public:
    StringKeyCollection() : Collection<wstring, V>(11, &stringHash) {}
    StringKeyCollection(const StringKeyCollection& other)
        : Collection<wstring, V>(other.bucketCount(), &stringHash)
    {
        this->addAll(other);
    }

private:
    StringHashKey stringHash;
};

// String properties by name, in the order they were added.
class CollectionStringToString {
public:
    CollectionStringToString() = default;
    CollectionStringToString(const CollectionStringToString& other) = default;
    virtual ~CollectionStringToString() = default;

    void add(const wstring& key, const wstring& value) { items.add(key, value); }
    bool contains(const wstring& key) const { return items.contains(key); }
    wstring& get(const wstring& key) const { return items.get(key); }
    wstring keyAt(int index) const { return items.keyAt(index); }
    int count() const { return items.count(); }

private:
    StringKeyCollection<wstring> items;
};
