// A file name in the tree stream: one node holding "str", the text in narrow
// form, and "v64", the number. Narrow text loses the characters its code
// page lacks, so such a text is written exactly, as UTF-8, in the further
// value "utf8"; readers that do not know it never look it up. It comes
// after "v64", so that reading in the written order stays one step per value.
//
// The narrow form of a character may be a control that XML cannot carry
// (the low byte of U+0416 is 0x16), so in the XML form's "str" such a byte
// stands as '?'; the exact text beside it keeps the name. The binary form
// keeps any text exactly, a surrogate without its partner too; a name that
// the XML form cannot keep exactly (a control character, a lone surrogate)
// is refused before anything is written, rather than stored as another name.

#include "framework/files/file_name.h"
#include "framework/stream/stream_names.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/wide_utf8.h"
#include "framework/stream/xml_text.h"

#include <cstring>

namespace {

const char kTextName[] = "str";
const char kExactTextName[] = "utf8";
const char kNumber64Name[] = "v64";

// Every code page the narrow form may use keeps ASCII as it is (but a zero,
// which ends the narrow text).
bool IsAscii(const WideChar* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == 0 || text[i] >= 0x80)
            return false;
    return true;
}

template <typename CharT> bool SameText(const TString<CharT>& first, const TString<CharT>& second) {
    return first.Length() == second.Length() &&
           std::memcmp(first.Text(), second.Text(), first.Length() * sizeof(CharT)) == 0;
}

bool IsXmlControl(char byte) {
    const auto unit = static_cast<unsigned char>(byte);
    return unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r';
}

// `narrow` with each control that XML cannot carry as '?': what "str" holds
// in the XML form.
TString<char> WithoutXmlControls(TString<char> narrow) {
    for (int32_t i = 0; i < narrow.Length(); ++i)
        if (IsXmlControl(narrow.Text()[i]))
            narrow.GetBuffer()[i] = '?';
    return narrow;
}

bool XmlCanCarry(const WideChar* text) {
    TString<char> sections;
    return CdataText(WideToUtf8(text).Text(), sections);
}

void CloseNode(TTreeStream* stream, uint32_t saved) {
    stream->SetCurrent(saved);
    if (stream->Mode() == kXmlText)
        stream->CloseElement();
}

} // namespace

void TFileName::Store(TTreeStream* stream, uint32_t, const char* name, int32_t index) const {
    const bool xml = stream->Mode() == kXmlText;
    if (xml && !XmlCanCarry(Text()))
        RefuseText();
    uint32_t saved = stream->Current();
    stream->OpenNode(name, index);
    try {
        TString<char> narrow(Text(), Length());
        if (xml)
            narrow = WithoutXmlControls(narrow);
        stream->WriteString(0, narrow.Text(), kTextName);
        stream->WriteNumber64(Value());
        if (!IsAscii(Text(), Length()) &&
            !SameText(TString<WideChar>(narrow.Text(), narrow.Length()),
                      static_cast<const TString<WideChar>&>(*this)))
            stream->WriteWideString(0, Text(), kExactTextName);
    } catch (...) {
        // A write the stream refused: the node stays behind, closed.
        CloseNode(stream, saved);
        throw;
    }
    CloseNode(stream, saved);
}

namespace {

// The exact text is taken only when its narrow form is what "str" holds (in
// either form, with the controls XML cannot carry alike), so that a "str"
// changed by some other writer wins over a stale exact text.
void TakeValues(TFileName& fileName, const char* narrow, int64_t value,
                const TString<WideChar>* exact) {
    fileName.AssignNarrow(narrow);
    if (exact && SameText(WithoutXmlControls(TString<char>(exact->Text(), exact->Length())),
                          WithoutXmlControls(TString<char>(narrow))))
        fileName.Assign(*exact);
    fileName.SetValue(value);
}

// The node as Store writes it, in one pass over its values.
bool LoadInOrder(TTreeStream* stream, TFileName& fileName) {
    static const char* const kNames[] = {kTextName, kNumber64Name, kExactTextName};
    TTreeStream::ValueView values[3];
    int32_t read = stream->ReadValuesInOrder(kNames, 3, 2, values);
    if (read < 0)
        return false;
    TString<char> narrow;
    const char* text = stream->ValueText(values[0], narrow);
    TString<WideChar> exact;
    bool hasExact = read == 3 && stream->ValueWideText(values[2], exact);
    TakeValues(fileName, text, stream->ValueNumber64(values[1]), hasExact ? &exact : nullptr);
    return true;
}

void LoadByName(TTreeStream* stream, TFileName& fileName) {
    TString<char> narrow;
    stream->ReadString(narrow, "", kTextName);
    int64_t value = stream->HasNumber64() ? stream->ReadNumber64() : stream->ReadNumber32();
    TString<WideChar> exact;
    bool hasExact = stream->ReadWideString(exact, kExactTextName);
    TakeValues(fileName, narrow.Text(), value, hasExact ? &exact : nullptr);
}

} // namespace

// Any layout but the one Store writes is read by name.
bool TFileName::Load(TTreeStream* stream, uint32_t, const char* name, int32_t index) {
    uint32_t current = stream->Current();
    uint32_t cursor = stream->Cursor();
    uint32_t cursorParent = stream->CursorParent();
    bool found = stream->FindNode(name, index);
    if (found && !LoadInOrder(stream, *this))
        LoadByName(stream, *this);
    stream->SetCurrent(current);
    stream->SetCursor(cursor, cursorParent);
    return found;
}
