#pragma once
#include <windows.h>
#include "foundation/Allocator.h"

// A doubly linked list of item pointers with a cursor (current) that insertion and the map's
// search use. With owns set, removing a node deletes its item.
template <class T>
class ObjectList {
public:
    explicit ObjectList(bool owns = true) : itemCount(0), first(nullptr), current(nullptr), owns(owns) {}
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    virtual ~ObjectList() { clear(); }

    // Links item after the last node; it becomes current. Null: last error 87. No node: the
    // item is deleted when owned, last error 8.
    bool append(T* item)
    {
        Node* node = makeNode(item);
        if (node == nullptr) {
            return false;
        }
        if (first == nullptr) {
            first = node;
        } else {
            Node* last = first;
            while (last->next != nullptr) {
                last = last->next;
            }
            last->next = node;
            node->previous = last;
        }
        current = node;
        ++itemCount;
        return true;
    }

    // Links item just before the current node (at the end when there is none); it becomes
    // current. Failures as for append.
    bool insertBefore(T* item)
    {
        if (current == nullptr) {
            return append(item);
        }
        Node* node = makeNode(item);
        if (node == nullptr) {
            return false;
        }
        node->next = current;
        node->previous = current->previous;
        if (current->previous != nullptr) {
            current->previous->next = node;
        } else {
            first = node;
        }
        current->previous = node;
        current = node;
        ++itemCount;
        return true;
    }

    void clear()
    {
        Node* node = first;
        while (node != nullptr) {
            Node* next = node->next;
            if (owns) {
                delete node->item;
            }
            memoryAllocator.free(node);
            node = next;
        }
        itemCount = 0;
        first = nullptr;
        current = nullptr;
    }

    int count() const { return itemCount; }

    // The cursor: moveFirst and moveNext say whether it is on a node afterwards.
    bool moveFirst()
    {
        current = first;
        return current != nullptr;
    }
    bool moveNext()
    {
        if (current != nullptr) {
            current = current->next;
        }
        return current != nullptr;
    }
    T* currentItem() const { return current != nullptr ? current->item : nullptr; }
    // Puts item into the current node in place of the old one, which is deleted when owned.
    void replaceCurrent(T* item)
    {
        if (owns && current->item != item) {
            delete current->item;
        }
        current->item = item;
    }

private:
    struct Node {
        T* item;
        Node* previous;
        Node* next;
    };

    Node* makeNode(T* item)
    {
        if (item == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto* node = static_cast<Node*>(memoryAllocator.allocate(sizeof(Node)));
        if (node == nullptr) {
            if (owns) {
                delete item;
            }
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        node->item = item;
        return node;
    }

    int itemCount;
    Node* first;
    Node* current;
    bool owns;
};
