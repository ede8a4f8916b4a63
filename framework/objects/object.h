#pragma once
// TObject: the root of the framework's object classes, a table of eleven
// virtual operations and no data. An operation a class does not need keeps a
// harmless default. Objects made with `new` are blocks of StringHeap and go
// back through FreeBlock (heap_memory.h).

#include "framework/memory/heap_memory.h"

#include <cstdint>

class TTreeStream;

class TObject : public TStringHeapObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;

    // Order of `other` relative to this object; the meaning of `mode` is the
    // class's own. Default: -1, so objects without an order are never equal.
    virtual int32_t Compare(const TObject* other, int32_t mode) const;
    virtual bool IsEqual(const TObject* other, int32_t mode) const;
    // A new object of the same class and value, or none. No implementation
    // uses the argument.
    virtual TObject* Clone(uintptr_t reserved) const;
    // Three hooks no class of the framework replaces or calls.
    virtual uintptr_t ReservedValue(uintptr_t argument);
    virtual void ReservedNotify(uintptr_t argument);
    virtual uint32_t Hash() const;
    // Destroys the object and frees its memory.
    virtual void Delete();
    virtual bool ReservedCheck(uintptr_t argument);
    // Writes the object's values into the node `name` (with `index`) of the
    // stream, and reads them back; Load returns whether the node exists.
    virtual void Store(TTreeStream* stream, uint32_t reserved, const char* name,
                       int32_t index) const;
    virtual bool Load(TTreeStream* stream, uint32_t reserved, const char* name, int32_t index);
    virtual ~TObject() = default;
};
