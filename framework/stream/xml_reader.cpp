#include "framework/stream/xml_reader.h"

#include "framework/platform/xml_parser.h"
#include "framework/stream/tree_records.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

const char kRootOpen[] = "<tree>";
const char kRootClose[] = "</tree>";

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Whether the `length` characters of `text` are the decimal form FormatInt32
// gives an index other than 0: an optional '-', no leading zero, within the
// 32-bit range.
bool IsCanonicalIndex(const char* text, size_t length) {
    bool negative = length > 0 && text[0] == '-';
    size_t first = negative ? 1 : 0;
    size_t count = length - first;
    if (count == 0 || count > 10 || text[first] == '0')
        return false;
    int64_t magnitude = 0;
    for (size_t i = first; i < length; ++i) {
        if (!IsDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    return magnitude <= (negative ? int64_t{2147483648} : int64_t{2147483647});
}

// The stored form of an element name: the tag's first `headLength` bytes,
// then the `tailLength` from `tail`. A final "-" and a decimal index other
// than 0, in the form the writer gives it, loses the "-".
struct StoredTag {
    size_t headLength;
    const char* tail;
    size_t tailLength;

    uint32_t Length() const { return static_cast<uint32_t>(headLength + tailLength); }
};

StoredTag StoredNameOfTag(const char* tag) {
    size_t length = std::strlen(tag);
    size_t digits = length;
    while (digits > 0 && IsDigit(tag[digits - 1]))
        --digits;
    if (digits == length || digits < 2 || tag[digits - 1] != '-')
        return {length, tag + length, 0};
    size_t dash = digits - 1;
    size_t sign = dash >= 2 && tag[dash - 1] == '-' ? dash - 1 : 0;
    size_t indexStart = sign ? sign + 1 : digits;
    if (!IsCanonicalIndex(tag + indexStart, length - indexStart))
        return {length, tag + length, 0};
    return {sign ? sign : dash, tag + indexStart, length - indexStart};
}

bool IsLayoutBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Builds the tree while the parser reads. An element's record is begun at its
// start, its name written and its text appended in place; it is made a node
// when its first child element starts, or at its end; a value at its end.
// Either moment comes after its elder sibling was made and before its
// younger one, so siblings keep their order. Only the innermost open element
// can be still unmade (its parent became a node when it started), so nothing
// else is appended while its record is pending.
class TreeBuilder : public platform::XmlContentHandler {
public:
    explicit TreeBuilder(TTreeStream& stream) : stream_(stream) {}

    bool StartElement(const char* name) override {
        return Guarded([&] {
            if (Depth() > static_cast<size_t>(kXmlReadDepth))
                return false;
            if (pending_)
                MakeNode();
            if (nodes_.empty()) {
                nodes_.push_back(stream_.Root());
                return true;
            }
            StoredTag stored = StoredNameOfTag(name);
            stream_.SetCurrent(nodes_.back());
            record_ = stream_.BeginRecord(stored.Length());
            char* at = stream_.PendingName(record_);
            std::memcpy(at, name, stored.headLength);
            std::memcpy(at + stored.headLength, stored.tail, stored.tailLength);
            pending_ = true;
            sawCdata_ = false;
            return true;
        });
    }

    bool EndElement() override {
        return Guarded([&] {
            if (!pending_) {
                nodes_.pop_back();
            } else if (IsEmptyNodeLayout()) {
                MakeNode();
                nodes_.pop_back();
            } else {
                *stream_.Channel().AppendSpace(1) = 0;
                stream_.EndAsValue(record_);
                pending_ = false;
            }
            return true;
        });
    }

    bool CharacterData(const char* text, int32_t length, bool inCdata) override {
        return Guarded([&] {
            if (pending_) {
                std::memcpy(stream_.Channel().AppendSpace(static_cast<uint32_t>(length)), text,
                            static_cast<size_t>(length));
                sawCdata_ |= inCdata;
            }
            return true;
        });
    }

    // An exception a step raised, given back once the parser has let go.
    void RethrowFailure() const {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    template <typename Step> bool Guarded(Step step) {
        try {
            return step();
        } catch (...) {
            // The exception must not pass through the parser's frames; false stops the parse and
            // RethrowFailure raises it later.
            failure_ = std::current_exception();
            return false;
        }
    }

    size_t Depth() const { return nodes_.size() + (pending_ ? 1 : 0); }

    // The pending text, which follows the name in the record.
    bool IsEmptyNodeLayout() const {
        if (sawCdata_)
            return false;
        const char* text =
            stream_.PendingName(record_) + tree_record::FilledNameSize(record_.nameLength, 4);
        const char* end = stream_.Data() + stream_.Size();
        if (!std::memchr(text, '\n', static_cast<size_t>(end - text)))
            return false;
        for (; text < end; ++text)
            if (!IsLayoutBlank(*text))
                return false;
        return true;
    }

    void MakeNode() {
        stream_.EndAsNode(record_);
        nodes_.push_back(stream_.Current());
        pending_ = false;
    }

    TTreeStream& stream_;
    std::vector<uint32_t> nodes_; // the open elements made nodes, the root first
    bool pending_ = false;        // the innermost open element is not made yet
    TTreeStream::PendingRecord record_;
    bool sawCdata_ = false;
    std::exception_ptr failure_;
};

// The text after a byte order mark and an XML declaration.
const char* SkipProlog(const char* text, uint32_t& length) {
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    if (length >= 5 && std::memcmp(text, "<?xml", 5) == 0) {
        // Without a closing "?>" nothing is skipped and the parser sees the declaration as it
        // stands.
        for (uint32_t i = 5; i + 1 < length; ++i)
            if (text[i] == '?' && text[i + 1] == '>') {
                text += i + 2;
                length -= i + 2;
                break;
            }
    }
    return text;
}

} // namespace

bool ReadXmlTree(TTreeStream& stream, const char* text, uint32_t length) {
    stream.RestartTree(false);
    text = SkipProlog(text, length);
    // The tree of a written text takes about as many bytes as the text (a
    // text of much layout or markup, fewer): one block at the start saves the
    // copies of growing by halves.
    stream.Channel().Reserve(length);
    const platform::XmlPart parts[] = {
        {kRootOpen, sizeof kRootOpen - 1},
        {text, length},
        {kRootClose, sizeof kRootClose - 1},
    };
    bool read;
    {
        TreeBuilder builder(stream);
        read = platform::ParseXml(parts, 3, builder);
        builder.RethrowFailure();
    }
    if (!read)
        stream.RestartTree(false);
    stream.StartReading();
    stream.SetTextValues(true);
    return read;
}
