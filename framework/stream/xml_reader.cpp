/*
 * Turns XML text into a binary tree. The parser gets the text between an opening and a closing
 * root tag, so several top elements still form one document. TreeBuilder keeps a stack of open
 * elements and appends each to the stream as a node or a value once its kind is known, under the
 * name StoredNameOfTag gives. A failed parse leaves an empty tree; the stream is switched to
 * reading with text values whether parsing succeeded or not.
 */
#include "framework/stream/xml_reader.h"

#include "framework/platform/xml_parser.h"
#include "framework/strings/number_text.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

const char kRootOpen[] = "<tree>";
const char kRootClose[] = "</tree>";

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The stored form of an element name: a final "-" and a decimal index other
// than 0, in the form the writer gives it, loses the "-".
TString<char> StoredNameOfTag(const char* tag) {
    // For "item-3" length is 6, digits 5 and dash 4, which gives "item3". A tag without final
    // digits, or with nothing before the dash, such as "-3", is kept whole.
    int32_t length = TextLength(tag);
    int32_t digits = length;
    while (digits > 0 && IsDigit(tag[digits - 1]))
        --digits;
    int32_t dash = digits - 1;
    if (digits == length || dash < 1 || tag[dash] != '-')
        return TString<char>(tag);
    // A second dash is the sign of a negative index: "item--3" has its sign at 4, so the index
    // text is "-3" and the stored name "item-3".
    int32_t sign = dash - 1 >= 1 && tag[dash - 1] == '-' ? dash - 1 : -1;
    int32_t indexStart = sign >= 0 ? sign + 1 : digits;
    TString<char> indexText(tag + indexStart, length - indexStart);
    int64_t index = ParseInt64(indexText);
    char canonical[kInt32TextSize];
    // Formatting the number again must give the same characters: "item-03" parses to 3 but formats
    // as "3", so it stays as it is, like "item-0" or an index beyond 32 bits.
    if (index == 0 || index != static_cast<int32_t>(index) ||
        FormatInt32(static_cast<int32_t>(index), canonical) != indexText.Length() ||
        std::memcmp(canonical, indexText.Text(), indexText.Length()) != 0)
        return TString<char>(tag);
    TString<char> stored(tag, sign >= 0 ? sign : dash);
    stored.InsertChars(kStringEnd, indexText.Text(), indexText.Length());
    return stored;
}

bool IsLayoutBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Builds the tree while the parser reads. An element is made a node when its
// first child element starts, or at its end; a value at its end. Either
// moment comes after its elder sibling was made and before its younger one,
// so siblings keep their order.
class TreeBuilder : public platform::XmlContentHandler {
public:
    explicit TreeBuilder(TTreeStream& stream) : stream_(stream) {}

    bool StartElement(const char* name) override {
        return Guarded([&] {
            // The added root takes one place on the stack, so 256 nested levels of the text itself
            // pass and the 257th stops the parse.
            if (static_cast<int32_t>(open_.size()) > kXmlReadDepth)
                return false;
            // A child proves the parent to be a node. It must be made before the child is pushed,
            // because the child is appended under the parent's offset.
            if (!open_.empty())
                MakeNode(open_.size() - 1);
            Element element;
            if (open_.empty()) {
                element.made = true;
                element.node = stream_.Root();
            } else {
                element.storedName = StoredNameOfTag(name);
            }
            open_.push_back(element);
            return true;
        });
    }

    bool EndElement() override {
        return Guarded([&] {
            Element& element = open_.back();
            if (!element.made) {
                if (IsEmptyNodeLayout(element))
                    MakeNode(open_.size() - 1);
                else
                    MakeValue(element);
            }
            open_.pop_back();
            return true;
        });
    }

    bool CharacterData(const char* text, int32_t length, bool inCdata) override {
        return Guarded([&] {
            Element& element = open_.back();
            // Once an element is a node its text no longer matters, so the layout between its
            // children is dropped here.
            if (!element.made) {
                element.text.InsertChars(kStringEnd, text, length);
                element.sawCdata |= inCdata;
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
    struct Element {
        TString<char> storedName;
        TString<char> text;
        bool sawCdata = false;
        bool made = false;
        uint32_t node = 0;
    };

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

    static bool IsEmptyNodeLayout(const Element& element) {
        const char* text = element.text.Text();
        // The line feed tells an empty node from a blank value: a tag pair with nothing or only
        // spaces between is a value, one with a line break between is a node.
        if (element.sawCdata || !std::memchr(text, '\n', element.text.Length()))
            return false;
        for (int32_t i = 0; i < element.text.Length(); ++i)
            if (!IsLayoutBlank(text[i]))
                return false;
        return true;
    }

    void MakeNode(size_t at) {
        Element& element = open_[at];
        if (element.made)
            return;
        // The root is marked made on opening, so an unmade element has a parent below it on the
        // stack.
        stream_.SetCurrent(open_[at - 1].node);
        stream_.AppendNode(element.storedName.Text());
        element.node = stream_.Current();
        element.made = true;
    }

    // A value whose name does not fit a record is left out.
    void MakeValue(const Element& element) {
        // The terminating zero is stored too, so an empty text is still a value of 1 byte.
        uint32_t length = static_cast<uint32_t>(element.text.Length()) + 1;
        if (!TTreeStream::ValueNameFits(element.storedName.Text(), length))
            return;
        stream_.SetCurrent(open_[open_.size() - 2].node);
        stream_.AppendValue(element.storedName.Text(), element.text.Text(), length);
    }

    TTreeStream& stream_;
    std::vector<Element> open_;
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
    // Drops the nodes appended before the parse stopped.
    if (!read)
        stream.RestartTree(false);
    stream.StartReading();
    stream.SetTextValues(true);
    return read;
}
