#include "framework/platform/xml_parser.h"

#include "framework/platform/win32/xml_input_filter.h"

#include <windows.h>
#include <xmllite.h>

#include <vector>

// XML parsing with the system's XmlLite (xmllite.dll). The library and its
// CreateXmlReader are found at run time, as the tool chain has no import
// library for it. The parts reach XmlLite through a stream of this file that
// passes them through XmlInputFilter; XmlLite decodes into UTF-16 and is read
// node by node, and what it reads goes to the handler in UTF-8, as expat's
// backend gives it.

namespace platform {

namespace {

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// The library from the system folder, by its full path: never a file of that
// name elsewhere on the search path. Loaded once and kept.
CreateXmlReaderFunction CreateReaderFunction() {
    static const CreateXmlReaderFunction create = [] {
        const wchar_t kName[] = L"\\xmllite.dll";
        wchar_t path[MAX_PATH];
        UINT length = GetSystemDirectoryW(path, MAX_PATH);
        if (length == 0 || length + sizeof kName / sizeof kName[0] > MAX_PATH)
            return CreateXmlReaderFunction(nullptr);
        CopyMemory(path + length, kName, sizeof kName);
        HMODULE library = LoadLibraryW(path);
        if (!library)
            return CreateXmlReaderFunction(nullptr);
        return reinterpret_cast<CreateXmlReaderFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
    }();
    return create;
}

// The parts, read one after the other as one byte stream. It lives on the
// caller's stack and outlives the reader that holds it.
class PartStream final : public ISequentialStream {
public:
    PartStream(const XmlPart* parts, int32_t count) : parts_(parts), count_(count) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(ISequentialStream)) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    // Fills the buffer from the filtered parts, short at their end and where
    // a full buffer would end at an unsafe place (XmlInputFilter::SafeCut).
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (read)
            *read = 0;
        filtered_.erase(filtered_.begin(), filtered_.begin() + static_cast<ptrdiff_t>(taken_));
        taken_ = 0;
        while (filtered_.size() < size && part_ < count_ && !refused_)
            FilterMore();
        if (refused_)
            return E_FAIL;
        auto available = static_cast<ULONG>(filtered_.size());
        ULONG done = available <= size ? available : XmlInputFilter::SafeCut(filtered_, size);
        CopyMemory(buffer, filtered_.data(), done);
        taken_ = done;
        if (read)
            *read = done;
        bool ended = part_ == count_ && available == done;
        return ended && done < size ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
        return STG_E_ACCESSDENIED;
    }

    // False when the filter refused the text or it ended inside a reference.
    bool Accepted() const { return !refused_ && part_ == count_ && filter_.Finish(); }

private:
    static constexpr uint32_t kChunk = 4096;

    void FilterMore() {
        const XmlPart& part = parts_[part_];
        uint32_t take = part.length - offset_ < kChunk ? part.length - offset_ : kChunk;
        refused_ = !filter_.Put(reinterpret_cast<const unsigned char*>(part.text) + offset_, take,
                                filtered_);
        offset_ += take;
        if (offset_ == part.length) {
            ++part_;
            offset_ = 0;
        }
    }

    const XmlPart* parts_;
    int32_t count_;
    int32_t part_ = 0;
    uint32_t offset_ = 0;
    ULONG references_ = 1;
    XmlInputFilter filter_;
    std::vector<char> filtered_; // what the filter gave and XmlLite has not read,
    size_t taken_ = 0;           // but for the first taken_ bytes, read last time
    bool refused_ = false;
};

// The reader's UTF-16 texts back in UTF-8, in one buffer reused for each.
class Utf8Text {
public:
    // A content node's text, with the input filter's markers turned back.
    bool ConvertContent(const WCHAR* text, UINT length) {
        DecodeXmlText(text, length, decoded_);
        return Convert(decoded_.data(), static_cast<UINT>(decoded_.size()));
    }

    // False when the text cannot be converted.
    bool Convert(const WCHAR* text, UINT length) {
        int size = length == 0 ? 0
                               : WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text,
                                                     static_cast<int>(length), nullptr, 0, nullptr,
                                                     nullptr);
        if (length != 0 && size == 0)
            return false;
        bytes_.resize(static_cast<size_t>(size) + 1);
        if (size != 0)
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(length),
                                bytes_.data(), size, nullptr, nullptr);
        bytes_[size] = '\0';
        length_ = size;
        return true;
    }
    const char* Text() const { return bytes_.data(); }
    int32_t Length() const { return length_; }

private:
    std::vector<wchar_t> decoded_;
    std::vector<char> bytes_;
    int32_t length_ = 0;
};

class ReaderHandle {
public:
    explicit ReaderHandle(CreateXmlReaderFunction create) {
        if (FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader_), nullptr)))
            reader_ = nullptr;
    }
    ~ReaderHandle() {
        if (reader_)
            reader_->Release();
    }
    ReaderHandle(const ReaderHandle&) = delete;
    ReaderHandle& operator=(const ReaderHandle&) = delete;
    IXmlReader* operator->() const { return reader_; }
    IXmlReader& operator*() const { return *reader_; }
    explicit operator bool() const { return reader_ != nullptr; }

private:
    IXmlReader* reader_ = nullptr;
};

// Hands the node the reader stands on to the handler; false to stop.
bool Report(IXmlReader& reader, XmlNodeType type, Utf8Text& text, XmlContentHandler& handler) {
    const WCHAR* value = nullptr;
    UINT length = 0;
    switch (type) {
    case XmlNodeType_Element:
        if (FAILED(reader.GetQualifiedName(&value, &length)) || !text.Convert(value, length) ||
            !handler.StartElement(text.Text()))
            return false;
        // An empty element, <a/>, has no end node of its own.
        return !reader.IsEmptyElement() || handler.EndElement();
    case XmlNodeType_EndElement:
        return handler.EndElement();
    case XmlNodeType_Text:
    case XmlNodeType_Whitespace:
    case XmlNodeType_CDATA:
        return SUCCEEDED(reader.GetValue(&value, &length)) && text.ConvertContent(value, length) &&
               handler.CharacterData(text.Text(), text.Length(), type == XmlNodeType_CDATA);
    default:
        return true; // comments and processing instructions carry no content here
    }
}

} // namespace

bool XmlParserAvailable() {
    return CreateReaderFunction() != nullptr;
}

bool ParseXml(const XmlPart* parts, int32_t count, XmlContentHandler& handler) {
    CreateXmlReaderFunction create = CreateReaderFunction();
    if (!create)
        return false;
    PartStream input(parts, count);
    bool ok;
    {
        ReaderHandle reader(create);
        if (!reader ||
            FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
            FAILED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, 0)) ||
            FAILED(reader->SetInput(&input)))
            return false;
        Utf8Text text;
        XmlNodeType type = XmlNodeType_None;
        HRESULT status = S_OK;
        ok = true;
        while (ok && (status = reader->Read(&type)) == S_OK)
            ok = Report(*reader, type, text, handler);
        ok = ok && status == S_FALSE;
    }
    return ok && input.Accepted();
}

} // namespace platform
