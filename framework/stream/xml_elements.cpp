// The XML form of a tree stream: one element per node on lines of its own,
// one line per value, a tab of indentation per open element, CR LF after
// every closing tag and after a node's opening tag.

#include "framework/stream/stream_names.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_text.h"
#include "framework/strings/string_list.h"

#include <cstring>

void TTreeStream::AppendText(const char* text) {
    channel_.Append(text, static_cast<uint32_t>(TextLength(text)));
}

void TTreeStream::WriteTag(const char* name, int32_t index, bool closing, int32_t depth,
                           bool newline) {
    for (int32_t i = 0; i < depth; ++i)
        AppendText("\t");
    AppendText(closing ? "</" : "<");
    // Without an index or a ':' the tag is the name itself.
    if (index == 0 && !std::strchr(name, ':'))
        AppendText(name);
    else
        AppendText(MakeIndexedName(name, index).Text());
    AppendText(newline ? ">\r\n" : ">");
}

void TTreeStream::WriteElement(int32_t depth, const char* text, const char* name, int32_t index) {
    if (name)
        WriteTag(name, index, false, depth, false);
    AppendText(text);
    if (name)
        WriteTag(name, index, true, 0, true);
}

// Tags are written as they are; one that is not an XML name would make the
// text unreadable, so it is refused.
void TTreeStream::CheckElementName(const char* name, int32_t index) const {
    if (!IsXmlElementName(MakeIndexedName(name, index)))
        RefuseName();
}

void TTreeStream::WriteUtf8Element(const char* utf8, const char* name, int32_t index) {
    CheckElementName(name, index);
    TString<char> sections;
    if (!CdataText(utf8, sections))
        RefuseText();
    WriteElement(depth_, sections.Text(), name, index);
}

void TTreeStream::OpenElement(const char* name, int32_t index) {
    TString<char> tag = MakeIndexedName(name, index);
    if (!IsXmlElementName(tag))
        RefuseName();
    if (depth_ >= 0 && depth_ < elementNames_.Count()) {
        TString<char>::ReleaseSlot(elementNames_.At(depth_));
        elementNames_.Items()[depth_] = tag.ShareAsSlot();
    } else {
        AppendString(elementNames_, tag);
    }
    WriteTag(tag.Text(), 0, false, depth_, true);
    ++depth_;
}

// A close without an open element writes nothing.
void TTreeStream::CloseElement() {
    if (depth_ <= 0)
        return;
    --depth_;
    WriteTag(StringAt<char>(elementNames_, depth_).Text(), 0, true, depth_, true);
}
