#pragma once
// TTreeStream: the medium through which objects store and load themselves
// (TObject::Store and Load). Three modes:
//   plain        values follow each other, no names;
//   binary tree  named nodes and values in one buffer (tree_records.h);
//   XML text     nested elements, one tab of indentation per level, values
//                on one line: texts as UTF-8 in CDATA sections, numbers in
//                decimal, binary data in base64.
// A tree read back from XML text (xml_reader.h) is a binary tree whose
// values hold text.
//
// Reads never fail: a missing node gives false, a missing value the default
// (text) or 0 (numbers); a damaged buffer reads as one whose damaged parts
// are missing. Writes refuse what the format cannot hold (a name too long for
// its record, an XML name that is not an XML name, a text XML cannot carry)
// by reporting a TException, before anything is written.

#include "framework/objects/slot_sequence.h"
#include "framework/stream/byte_channel.h"
#include "framework/stream/child_index.h"
#include "framework/stream/node_index.h"
#include "framework/strings/tstring.h"

#include <cstdint>

enum TreeStreamMode : int32_t {
    kPlainStream = 0,
    kBinaryTree = 1,
    kXmlText = 2,
};

class TWantedName;

class TTreeStream {
public:
    // A writing stream of the mode; a tree starts with its root node, named
    // by the empty name, at offset 0.
    explicit TTreeStream(TreeStreamMode mode, bool swap = false);
    virtual ~TTreeStream();
    TTreeStream(const TTreeStream&) = delete;
    TTreeStream& operator=(const TTreeStream&) = delete;

    // The form of `name` under which it is looked up when reading: the part
    // after the first ':' in a binary tree (which stores that part), the part
    // before it in a tree read from XML (whose element names are that part).
    virtual TString<char> MapName(const char* name) const;

    // Reading streams. A binary tree of `size` bytes (copied) with its root at
    // offset 0; a plain stream of the bytes.
    void LoadTree(const void* data, uint32_t size, bool swap);
    void LoadPlain(const void* data, uint32_t size, bool swap);
    // LoadTree with the bytes of a file; false when it cannot be read.
    bool LoadTreeFile(const char* path, bool swap);
    // The written bytes become a reading stream of the same mode; an XML
    // text stream then reads as a plain one.
    void StartReading();

    // Nodes.
    void OpenNode(const char* name, int32_t index);
    bool FindNode(const char* name, int32_t index);
    uint32_t FindChild(int32_t index, const char* name, bool useCursor);

    // Values.
    void WriteValue(const void* data, uint32_t length, const char* name, int32_t index);
    void WriteString(int32_t index, const char* text, const char* name);
    void WriteNumber64(int64_t value);
    const char* FindValue(const char* name);
    void ReadString(TString<char>& out, const char* defaultText, const char* name);
    int32_t ReadNumber32();
    int64_t ReadNumber64();
    bool HasNumber64();
    // Wide text kept exactly: stored as UTF-8 in the value's text. Plain
    // streams write and read nothing. The read gives false, `out` unchanged,
    // for a missing value or one that is not well-formed UTF-8.
    void WriteWideString(int32_t index, const WideChar* text, const char* name);
    bool ReadWideString(TString<WideChar>& out, const char* name);

    // Helpers of the binary tree.
    uint32_t AlignTo(uint32_t n);
    uint32_t WriteName(int32_t index, const char* name, uint32_t align);

    // XML text.
    void WriteTag(const char* name, int32_t index, bool closing, int32_t depth, bool newline);
    void WriteElement(int32_t depth, const char* text, const char* name, int32_t index);
    void OpenElement(const char* name, int32_t index);
    void CloseElement();

    TreeStreamMode Mode() const { return static_cast<TreeStreamMode>(mode_); }
    uint32_t Root() const { return root_; }
    uint32_t Current() const { return current_; }
    void SetCurrent(uint32_t node) { current_ = node; }
    uint32_t Cursor() const { return cursor_; }
    uint32_t CursorParent() const { return cursorParent_; }
    void SetCursor(uint32_t cursor, uint32_t parent) {
        cursor_ = cursor;
        cursorParent_ = parent;
    }
    bool TextValues() const { return textValues_ != 0; }
    void SetTextValues(bool textValues) { textValues_ = textValues ? 1 : 0; }
    int32_t Depth() const { return depth_; }
    TByteChannel& Channel() { return channel_; }
    const char* Data() const { return *base_; }
    uint32_t Size() const { return channel_.Size(); }

    // For builders of trees: an empty writing binary tree; a new node or
    // value appended to the current node's children under the name as it is
    // to be stored, whatever its siblings are called (the node becomes
    // current).
    void RestartTree(bool swap);
    void AppendNode(const char* storedName);
    void AppendValue(const char* storedName, const void* data, uint32_t length);
    // A record whose kind a builder learns only at its end. BeginRecord
    // appends the room of a record named by `nameLength` bytes, which the
    // builder writes at PendingName; the bytes then appended to the channel
    // are its data. EndAsValue makes it a value of that data among the
    // current node's children, or drops it, giving false, when the name does
    // not fit a value record of that length; EndAsNode makes it a child node
    // without the data, which becomes current. Nothing but the record's data
    // is appended between its begin and its end.
    struct PendingRecord {
        uint32_t start = 0; // the size before the record and its alignment
        uint32_t offset = 0;
        uint32_t nameLength = 0;
    };
    PendingRecord BeginRecord(uint32_t nameLength);
    char* PendingName(const PendingRecord& record) const;
    bool EndAsValue(const PendingRecord& record);
    void EndAsNode(const PendingRecord& record);

    // Where a value's data is: none, or inside the buffer.
    struct ValueView {
        const char* data = nullptr;
        uint32_t length = 0;
    };
    // Reading a node whose children are values in a known order, in one pass
    // without a lookup per name: when the current node's children are values
    // stored under the first n of the `count` names (without an index;
    // looked up through MapName), in that order, with n at least `least` and
    // nothing after them, `values` gets their data and n is returned; else
    // -1, and the values are read by name. The cursor and the read position
    // are left as reading them by name in that order leaves them. `names` is
    // an array that stays as it is while the stream lives: the mapped forms
    // are kept by its address, mapped again when the stream's form changes.
    static constexpr int32_t kMostValuesInOrder = 4;
    int32_t ReadValuesInOrder(const char* const* names, int32_t count, int32_t least,
                              ValueView* values);
    // What a value holds, as ReadString, ReadNumber64 and ReadWideString
    // give it. The text stands in the buffer where it can (a binary tree's
    // text with its terminator), else in `scratch`.
    const char* ValueText(const ValueView& value, TString<char>& scratch) const;
    int64_t ValueNumber64(const ValueView& value) const;
    bool ValueWideText(const ValueView& value, TString<WideChar>& out) const;

private:
    void StartTree();
    void OpenSingleNode(const char* name, int32_t index);
    void OpenPath(const char* path, int32_t index);
    bool FindSingleNode(const char* name, int32_t index);
    bool IsReadableTree() const;
    void CheckWritable() const;
    uint32_t SearchChildren(uint32_t first, const char* name, uint32_t length, uint32_t prefix,
                            uint32_t& walked) const;
    uint32_t SearchWithoutIndex(const TWantedName& wanted, bool afterCursor);
    ValueView FindValueView(const char* name);
    uint64_t NumberOfValue(const ValueView& value, uint32_t size) const;
    uint64_t ReadNumberData(const char* name, uint32_t size);
    int64_t ReadTextNumber(const char* name);
    uint32_t WriteStoredName(const char* stored, uint32_t align);
    void LinkAppended(uint32_t offset);
    char* AppendRecord(uint32_t size, uint32_t zeroed, uint32_t& offset);
    void AppendNumberBytes(uint64_t value, uint32_t size);
    void CheckElementName(const char* name, int32_t index) const;
    void WriteUtf8Element(const char* utf8, const char* name, int32_t index);
    void AppendText(const char* text);

    uint32_t root_ = 0;
    uint32_t current_ = 0;
    char* const* base_;
    uint32_t cursor_ = 0;
    uint32_t cursorParent_ = 0;
    int32_t mode_;
    uint32_t reserved_ = 0;
    TByteChannel channel_;
    uint8_t textValues_ = 0;
    TSlotSequence elementNames_;
    int32_t depth_ = 0;
    TNodeIndex nodeIndex_;
    TChildIndex childIndex_;
    // The last names MapName mapped, given again without a new string: the
    // same few value names are looked up under every node.
    struct MappedName {
        TString<char> name;
        TString<char> mapped;
        uint8_t textValues = 0;
        bool used = false;
    };
    static constexpr uint32_t kMappedNames = 4;
    mutable MappedName mappedNames_[kMappedNames];
    mutable uint32_t nextMappedName_ = 0;
    // The mapped forms of the last name array ReadValuesInOrder was given.
    struct InOrderNames {
        const char* const* names = nullptr;
        int32_t count = 0;
        uint8_t textValues = 0;
        TString<char> mapped[kMostValuesInOrder];
        uint32_t prefixes[kMostValuesInOrder] = {};
    };
    const InOrderNames& MappedInOrder(const char* const* names, int32_t count);
    InOrderNames inOrderNames_;
};
