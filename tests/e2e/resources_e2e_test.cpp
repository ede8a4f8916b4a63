// What Korvane.exe carries besides its code: icon, version block, manifest,
// about box, and the main application's automation registration script and
// type library.

#include "e2e_support.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>

namespace {

class LauncherResources : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryExW(BuiltLauncher().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
    }

    // The resource's bytes as text; empty when it is missing.
    std::string Text(const char* type, const char* name) const {
        HRSRC found = FindResourceA(module_, name, type);
        if (!found)
            return std::string();
        const char* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

TEST_F(LauncherResources, IconVersionManifestAboutBoxScriptAndTypeLibraryArePresent) {
    const struct {
        const char* type;
        const char* name;
    } items[] = {
        {RT_GROUP_ICON, MAKEINTRESOURCEA(1)}, {RT_VERSION, MAKEINTRESOURCEA(1)},
        {RT_MANIFEST, MAKEINTRESOURCEA(1)},   {RT_DIALOG, MAKEINTRESOURCEA(100)},
        {"REGISTRY", MAKEINTRESOURCEA(101)},  {"TYPELIB", MAKEINTRESOURCEA(1)},
    };
    for (const auto& item : items)
        EXPECT_FALSE(Text(item.type, item.name).empty())
            << reinterpret_cast<uintptr_t>(item.type) << " "
            << reinterpret_cast<uintptr_t>(item.name);

    const std::string manifest = Text(RT_MANIFEST, MAKEINTRESOURCEA(1));
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
}

std::string LowerCaseId(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    std::string id = Utf8(text);
    for (char& ch : id)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return id;
}

// The members of the interface with their dispatch ids and parameter counts,
// leaving out those it inherits.
std::vector<std::string> OwnMembers(ITypeInfo* info) {
    std::vector<std::string> members;
    TYPEATTR* type = nullptr;
    if (info->GetTypeAttr(&type) != S_OK)
        return members;
    for (WORD i = 0; i < type->cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        if (info->GetFuncDesc(i, &function) != S_OK)
            continue;
        BSTR name = nullptr;
        info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr);
        if (function->memid > 0 && function->memid < 0x60000000)
            members.push_back(std::to_string(function->memid) + " " + Utf8(name ? name : L"") +
                              " " + std::to_string(function->cParams));
        SysFreeString(name);
        info->ReleaseFuncDesc(function);
    }
    info->ReleaseTypeAttr(type);
    return members;
}

// The type library describes the interface that the script registers, under
// the ids the script names: opening a file and bringing the main window to
// the front.
TEST_F(LauncherResources, TypeLibraryDescribesTheInterfaceTheScriptRegisters) {
    const std::string script = Text("REGISTRY", MAKEINTRESOURCEA(101));
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLibEx(BuiltLauncher().c_str(), REGKIND_NONE, &library), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_NE(script.find("TypeLib = s '" + LowerCaseId(attributes->guid) + "'"),
              std::string::npos);
    library->ReleaseTLibAttr(attributes);

    const GUID interfaceId = {
        0xae4a6dc1, 0x3818, 0x46a2, {0x9b, 0x62, 0xa0, 0xc5, 0xaf, 0x95, 0x0e, 0x74}};
    EXPECT_NE(script.find("ForceRemove " + LowerCaseId(interfaceId) + " = s 'IKorvaneApplication'"),
              std::string::npos);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(interfaceId, &info), S_OK);
    EXPECT_EQ(OwnMembers(info), (std::vector<std::string>{"1 OpenFile 1", "2 BringToFront 0"}));
    info->Release();
    library->Release();
}

} // namespace
