/*
 * Holds the ownership flag and element count that derived containers share. It only records them:
 * deleting owned elements and keeping the count right is left to the derived class.
 */
#pragma once
// TCollection: the common base of the framework's containers.

#include <cstdint>

class TCollection {
public:
    explicit TCollection(int ownsElements);
    virtual ~TCollection() = default;

    bool OwnsElements() const { return flags_.ownsElements != 0; }
    void SetOwnsElements(bool owns) { flags_.ownsElements = owns ? 1 : 0; }
    int32_t Count() const { return count_; }

protected:
    struct Flags {
        uint32_t ownsElements : 1;
        uint32_t reserved1 : 1;
        uint32_t reserved2 : 1;
    };

    Flags flags_;
    int32_t count_ = 0;
    uint32_t reserved_ = 0;
};
