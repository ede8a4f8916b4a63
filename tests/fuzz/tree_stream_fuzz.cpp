// Fuzz target for the tree stream. The first byte chooses what the rest is:
//   0: a binary tree, loaded and searched for the names below;
//   1: XML text, read into a tree and searched likewise;
//   2: a text, written in the XML form and in a binary tree and read back,
//      which must give it exactly (unless the XML form refuses it).
// Checks: no crash, no read outside the input (the sanitizers), no hang, and
// the round trip.

#include "framework/files/file_name.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_reader.h"
#include "framework/threads/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kNodeNames[] = {"file", "a", "/a/b", "/", "item"};
const char* const kValueNames[] = {"str", "x", "bin", "Track:trk"};

void Search(TTreeStream& stream) {
    for (const char* node : kNodeNames) {
        stream.SetCurrent(stream.Root());
        for (int32_t index : {0, 3}) {
            if (!stream.FindNode(node, index))
                continue;
            for (const char* value : kValueNames) {
                TString<char> text;
                stream.ReadString(text, "", value);
                stream.FindValue(value);
            }
            stream.HasNumber64();
            stream.ReadNumber64();
            stream.ReadNumber32();
            TString<WideChar> wide;
            stream.ReadWideString(wide, "utf8");
        }
        TFileName name;
        name.Load(&stream, 0, node, 0);
    }
}

std::string ReadBack(TTreeStream& stream) {
    TString<char> text;
    stream.SetCurrent(stream.Root());
    if (stream.FindNode("n", 0))
        stream.ReadString(text, "\x01missing", "str");
    return std::string(text.Text(), static_cast<size_t>(text.Length()));
}

void RoundTrip(const std::string& text) {
    TTreeStream binary(kBinaryTree);
    binary.OpenNode("n", 0);
    binary.WriteString(0, text.c_str(), "str");
    if (ReadBack(binary) != text)
        std::abort();

    TTreeStream xml(kXmlText);
    try {
        xml.OpenNode("n", 0);
        xml.WriteString(0, text.c_str(), "str");
        xml.CloseElement();
    } catch (const TException&) {
        return; // a text XML cannot carry
    }
    TTreeStream tree(kBinaryTree);
    if (!ReadXmlTree(tree, xml.Data(), xml.Size()) || ReadBack(tree) != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    uint32_t length = static_cast<uint32_t>(size - 1);
    switch (data[0] % 3) {
    case 0: {
        TTreeStream stream(kBinaryTree);
        stream.LoadTree(rest, length, data[0] & 0x80);
        Search(stream);
        break;
    }
    case 1: {
        TTreeStream stream(kBinaryTree);
        ReadXmlTree(stream, rest, length);
        Search(stream);
        break;
    }
    default:
        // The text ends at its first zero, as a narrow text does.
        RoundTrip(std::string(rest, strnlen(rest, length)));
        break;
    }
    return 0;
}
