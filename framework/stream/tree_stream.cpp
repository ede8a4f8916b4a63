#include "framework/stream/tree_stream.h"

#include "framework/objects/double_list.h"
#include "framework/stream/stream_names.h"
#include "framework/stream/tree_records.h"
#include "framework/strings/lstring.h"
#include "framework/strings/multibyte_text.h"
#include "framework/strings/string_list.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace tree_record;

namespace {

constexpr uint32_t kElementNamesStep = 8;

// As with ':', only a name holding a '/' byte needs the walk by characters.
bool IsPath(const char* name) {
    if (!std::strchr(name, '/'))
        return false;
    return MultiByteText(LeadByteSet::OfProcess(), name, TextLength(name)).Find('/') >= 0;
}

} // namespace

TTreeStream::TTreeStream(TreeStreamMode mode, bool swap)
    : mode_(mode), elementNames_(kElementNamesStep, kElementNamesStep) {
    // base_ is the address of the channel's start pointer, so *base_ still gives the buffer after
    // growth has moved it.
    base_ = channel_.BufferStartField();
    channel_.SetSwap(swap);
    if (mode == kBinaryTree)
        StartTree();
}

TTreeStream::~TTreeStream() {
    ReleaseStrings<char>(elementNames_);
}

TString<char> TTreeStream::MapName(const char* name) const {
    for (const MappedName& known : mappedNames_)
        if (known.used && known.textValues == textValues_ &&
            std::strcmp(known.name.Text(), name) == 0)
            return known.mapped;
    MappedName& entry = mappedNames_[nextMappedName_];
    nextMappedName_ = (nextMappedName_ + 1) % kMappedNames;
    entry.name = name;
    entry.mapped = textValues_ ? BeforeFirstColon(name) : TString<char>(AfterFirstColon(name));
    entry.textValues = textValues_;
    entry.used = true;
    return entry.mapped;
}

// The root: a node with the empty name at offset 0.
void TTreeStream::StartTree() {
    // The zeros already stand for no parent, no children and an empty name filled to 4 bytes, so
    // only the header size is set. The first child then lands at offset 24.
    channel_.Transfer(nullptr, kNodeHeader);
    channel_.Transfer(nullptr, 4);
    (*base_)[kHeaderSize] = static_cast<char>(kNodeHeader);
    root_ = current_ = cursor_ = cursorParent_ = 0;
}

void TTreeStream::RestartTree(bool swap) {
    nodeIndex_.Clear();
    childIndex_.Clear();
    channel_.StartWriting();
    channel_.SetSwap(swap);
    mode_ = kBinaryTree;
    textValues_ = 0;
    depth_ = 0;
    StartTree();
}

void TTreeStream::LoadTree(const void* data, uint32_t size, bool swap) {
    nodeIndex_.Clear();
    childIndex_.Clear();
    channel_.Load(data, size);
    channel_.SetSwap(swap);
    mode_ = kBinaryTree;
    textValues_ = 0;
    root_ = current_ = cursor_ = cursorParent_ = 0;
    depth_ = 0;
}

void TTreeStream::LoadPlain(const void* data, uint32_t size, bool swap) {
    LoadTree(data, size, swap);
    // Set last, because LoadTree sets the binary mode; FindNode then succeeds without searching.
    mode_ = kPlainStream;
}

bool TTreeStream::LoadTreeFile(const char* path, bool swap) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<char> bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end and on an error alike, so ferror tells them apart. Until LoadTree
    // runs the stream keeps its old contents.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    LoadTree(bytes.data(), static_cast<uint32_t>(bytes.size()), swap);
    return true;
}

void TTreeStream::StartReading() {
    nodeIndex_.Clear();
    childIndex_.Clear();
    channel_.StartReading();
    if (mode_ == kXmlText)
        mode_ = kPlainStream;
    current_ = root_;
    cursor_ = cursorParent_ = 0;
}

bool TTreeStream::IsReadableTree() const {
    return mode_ == kBinaryTree && RecordView(*base_, Size(), current_).IsNode();
}

void TTreeStream::CheckWritable() const {
    if (!channel_.IsWriting() || !IsReadableTree())
        RefuseWrite();
}

// ---- nodes

void TTreeStream::OpenNode(const char* name, int32_t index) {
    if (mode_ == kXmlText)
        OpenElement(name, index);
    else if (mode_ == kBinaryTree)
        IsPath(name) ? OpenPath(name, index) : OpenSingleNode(name, index);
}

// The child is looked up by the name it is stored under, so that a name with
// ':' finds the node it made before, and among the nodes only: a value of the
// same name does not hide the node.
void TTreeStream::OpenSingleNode(const char* name, int32_t index) {
    CheckWritable();
    TWantedName storedName(AfterFirstColon(name), index);
    if (index != 0 && storedName.Length() >= kIndexedNameBuffer)
        RefuseName();
    uint32_t found = nodeIndex_.Find(*base_, current_, storedName.Text(), storedName.Length());
    if (found)
        current_ = found;
    else
        AppendNode(storedName.Text());
}

// The zero bytes up to a multiple of 4 and a record of `size` bytes after
// them, appended in one step; the record's offset and first byte. The first
// `zeroed` bytes of the record are zeros, the caller fills the others.
char* TTreeStream::AppendRecord(uint32_t size, uint32_t zeroed, uint32_t& offset) {
    uint32_t end = channel_.Size();
    offset = (end + 3) / 4 * 4;
    char* space = channel_.AppendSpace(offset - end + size);
    std::memset(space, 0, offset - end + zeroed);
    return space + (offset - end);
}

void TTreeStream::AppendNode(const char* storedName) {
    CheckWritable();
    uint32_t length = static_cast<uint32_t>(TextLength(storedName));
    uint32_t offset;
    uint32_t size = kNodeHeader + FilledNameSize(length, 0);
    char* record = AppendRecord(size, size, offset);
    std::memcpy(record + kNodeHeader, storedName, length);
    record[kHeaderSize] = static_cast<char>(kNodeHeader);
    WriteWord(record + kParent, current_);
    LinkAppended(offset);
    nodeIndex_.Add(*base_, current_, storedName, length, offset);
    current_ = offset;
}

void TTreeStream::OpenPath(const char* path, int32_t index) {
    CheckWritable();
    TDoubleList components;
    SplitPath(components, path);
    // The last component carries the index; a name too long is refused
    // before any node is made.
    if (index != 0 && components.Tail()) {
        // With index 12 a name of 253 characters comes to 255 and passes; one of 254 comes to 256
        // and is refused.
        auto* last = static_cast<LString<char>*>(components.Tail());
        if (static_cast<uint32_t>(NameWithIndex(AfterFirstColon(last->Text()), index).Length()) >=
            kIndexedNameBuffer)
            RefuseName();
    }
    if (path[0] == '/')
        current_ = root_;
    for (TListElement* element = components.Head(); element; element = element->Next())
        OpenSingleNode(static_cast<LString<char>*>(element)->Text(),
                       element == components.Tail() ? index : 0);
}

// Moves current_ one component at a time, so a path that fails midway leaves it at the last node
// found. A plain stream has no nodes to search and reports success.
bool TTreeStream::FindNode(const char* name, int32_t index) {
    if (mode_ == kPlainStream)
        return true;
    if (!IsPath(name))
        return FindSingleNode(name, index);
    if (name[0] == '/')
        current_ = root_;
    TDoubleList components;
    SplitPath(components, name);
    for (TListElement* element = components.Head(); element; element = element->Next())
        if (!FindSingleNode(static_cast<LString<char>*>(element)->Text(),
                            element == components.Tail() ? index : 0))
            return false;
    return true;
}

bool TTreeStream::FindSingleNode(const char* name, int32_t index) {
    // The search goes by name alone and may return a value. That is no node, so current_ stays,
    // yet the cursor has moved to it and the next search goes on behind it.
    uint32_t found = FindChild(index, MapName(name).Text(), true);
    if (!found || !RecordView(*base_, Size(), found).IsNode())
        return false;
    current_ = found;
    return true;
}

// The record after the cursor is tried first, so that reading in the written
// order costs one comparison per child; then the node's index, when it has
// one; then the siblings in turn.
uint32_t TTreeStream::FindChild(int32_t index, const char* name, bool useCursor) {
    uint32_t found = 0;
    if (IsReadableTree()) {
        TWantedName wanted(name, index);
        bool afterCursor = useCursor && cursorParent_ == current_;
        RecordView cursor(*base_, Size(), cursor_);
        uint32_t next = afterCursor && cursor_ != 0 && cursor.HasHeader() ? cursor.Next() : 0;
        RecordView candidate(*base_, Size(), next);
        if (next != 0 && candidate.HasHeader() &&
            candidate.NameIs(wanted.Text(), wanted.Length(), wanted.Prefix()))
            found = next;
        else if (!childIndex_.Find(*base_, current_, wanted.Text(), wanted.Length(), afterCursor,
                                   cursor_, found))
            found = SearchWithoutIndex(wanted, afterCursor);
    }
    if (useCursor)
        SetCursor(found, current_);
    return found;
}

// A long walk gives the node an index for the searches to come.
uint32_t TTreeStream::SearchWithoutIndex(const TWantedName& wanted, bool afterCursor) {
    uint32_t length = wanted.Length();
    uint32_t prefix = wanted.Prefix();
    uint32_t first = RecordView(*base_, Size(), current_).FirstChild();
    uint32_t start = first;
    if (afterCursor) {
        RecordView cursor(*base_, Size(), cursor_);
        // Take children a, b, a with the cursor on the first a: the walk starts at b and finds the
        // second a. The search after that starts at 0, finds nothing and wraps to the first.
        start = cursor_ != 0 && cursor.HasHeader() ? cursor.Next() : 0;
    }
    uint32_t walked = 0;
    uint32_t found = SearchChildren(start, wanted.Text(), length, prefix, walked);
    if (!found && afterCursor)
        found = SearchChildren(first, wanted.Text(), length, prefix, walked);
    // Both walks add to the count, but a matching child is not counted: from the first child, a
    // hit on the 65th leaves 64 and builds nothing, one on the 66th builds the index.
    if (walked > TChildIndex::kIndexAfterSteps)
        childIndex_.Build(*base_, Size(), current_, first);
    return found;
}

// A chain longer than the buffer can hold records is a cycle: the search
// ends there, as it does at a record that does not lie inside the buffer.
uint32_t TTreeStream::SearchChildren(uint32_t first, const char* name, uint32_t length,
                                     uint32_t prefix, uint32_t& walked) const {
    // A buffer of 120 bytes holds at most 10 records, so 11 steps are allowed.
    uint32_t steps = Size() / kSmallestRecord + 1;
    for (uint32_t offset = first; offset != 0 && steps-- > 0; ++walked) {
        RecordView record(*base_, Size(), offset);
        if (!record.HasHeader())
            return 0;
        if (record.NameIs(name, length, prefix))
            return offset;
        offset = record.Next();
    }
    return 0;
}

// ---- helpers of the binary tree

uint32_t TTreeStream::AlignTo(uint32_t n) {
    // Position 51 with n 4 leaves a rest of 3 and adds 1 zero byte; a reading channel is not
    // moved.
    if (n > 1 && channel_.IsWriting()) {
        uint32_t rest = channel_.Position() % n;
        if (rest)
            channel_.Transfer(nullptr, n - rest);
    }
    return channel_.Position();
}

uint32_t TTreeStream::WriteName(int32_t index, const char* name, uint32_t align) {
    if (!channel_.IsWriting())
        RefuseWrite();
    TString<char> stored = NameWithIndex(AfterFirstColon(name), index);
    if (index != 0 && static_cast<uint32_t>(stored.Length()) >= kIndexedNameBuffer)
        RefuseName();
    return WriteStoredName(stored.Text(), align);
}

uint32_t TTreeStream::WriteStoredName(const char* stored, uint32_t align) {
    uint32_t bytes = static_cast<uint32_t>(TextLength(stored)) + 1;
    channel_.Append(stored, bytes);
    // The name "ab" takes 3 bytes and gets 1 more, because NameIs compares the first 4 bytes as
    // one word.
    if (bytes < 4)
        channel_.Transfer(nullptr, 4 - bytes);
    return AlignTo(align);
}

// The record just appended at `offset` becomes the current node's last
// child; the caller checked that the stream is writable here.
void TTreeStream::LinkAppended(uint32_t offset) {
    childIndex_.Drop(current_);
    char* node = *base_ + current_;
    uint32_t last = ReadWord(node + kLastChild);
    if (last)
        WriteWord(*base_ + last + kNext, offset);
    else
        WriteWord(node + kFirstChild, offset);
    WriteWord(node + kLastChild, offset);
}
