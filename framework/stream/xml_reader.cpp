#include "framework/stream/xml_reader.h"

#include "framework/platform/xml_parser.h"

#include <cstring>
#include <exception>
#include <string>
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

// The stored form of an element name, into `stored`: a final "-" and a
// decimal index other than 0, in the form the writer gives it, loses the "-".
void StoreNameOfTag(const char* tag, std::string& stored) {
    size_t length = std::strlen(tag);
    size_t digits = length;
    while (digits > 0 && IsDigit(tag[digits - 1]))
        --digits;
    if (digits == length || digits < 2 || tag[digits - 1] != '-') {
        stored.assign(tag, length);
        return;
    }
    size_t dash = digits - 1;
    size_t sign = dash >= 2 && tag[dash - 1] == '-' ? dash - 1 : 0;
    size_t indexStart = sign ? sign + 1 : digits;
    if (!IsCanonicalIndex(tag + indexStart, length - indexStart)) {
        stored.assign(tag, length);
        return;
    }
    stored.assign(tag, sign ? sign : dash);
    stored.append(tag + indexStart, length - indexStart);
}

bool IsLayoutBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Builds the tree while the parser reads. An element is made a node when its
// first child element starts, or at its end; a value at its end. Either
// moment comes after its elder sibling was made and before its younger one,
// so siblings keep their order. Only the innermost open element can be still
// unmade (its parent became a node when it started), so its name and text
// are kept once, in buffers used again for every element.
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
            pending_ = true;
            StoreNameOfTag(name, pendingName_);
            pendingText_.clear();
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
                MakeValue();
                pending_ = false;
            }
            return true;
        });
    }

    bool CharacterData(const char* text, int32_t length, bool inCdata) override {
        return Guarded([&] {
            if (pending_) {
                pendingText_.append(text, static_cast<size_t>(length));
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
            failure_ = std::current_exception();
            return false;
        }
    }

    size_t Depth() const { return nodes_.size() + (pending_ ? 1 : 0); }

    bool IsEmptyNodeLayout() const {
        if (sawCdata_ || pendingText_.find('\n') == std::string::npos)
            return false;
        for (char ch : pendingText_)
            if (!IsLayoutBlank(ch))
                return false;
        return true;
    }

    void MakeNode() {
        stream_.SetCurrent(nodes_.back());
        stream_.AppendNode(pendingName_.c_str());
        nodes_.push_back(stream_.Current());
        pending_ = false;
    }

    // A value whose name does not fit a record is left out.
    void MakeValue() {
        uint32_t length = static_cast<uint32_t>(pendingText_.size()) + 1;
        if (!TTreeStream::ValueNameFits(pendingName_.c_str(), length))
            return;
        stream_.SetCurrent(nodes_.back());
        stream_.AppendValue(pendingName_.c_str(), pendingText_.c_str(), length);
    }

    TTreeStream& stream_;
    std::vector<uint32_t> nodes_; // the open elements made nodes, the root first
    bool pending_ = false;        // the innermost open element is not made yet
    std::string pendingName_;
    std::string pendingText_;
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
