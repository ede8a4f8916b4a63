#pragma once
// TFileName: the framework's file name and path value, a wide text with a
// 64-bit number that can sit in lists and hashed containers, and the path
// operations on that text. Backslash and slash both separate; where a
// separator is added it is a backslash. Names compare without regard to case.
// Clones are blocks of StringHeap and go with Delete.

#include "framework/files/string_ex.h"
#include "framework/objects/hashable_element.h"
#include "framework/strings/tstring.h"

#include <cstdint>

// The separators, backslash first: the one that is added.
inline constexpr WideChar kPathSeparators[] = {'\\', '/', 0};

// The resource library beside the program.
inline constexpr WideChar kCommonResourceLibrary[] = KV_WIDE("System\\CommonRsc.dll");

class TFileName : public THashableElement, public TStringEx<WideChar> {
public:
    // Every constructor leaves the stored hash and the number at 0.
    TFileName() = default;
    // Shares the text.
    TFileName(const TString<WideChar>& text) : TStringEx<WideChar>(text) {}
    // The narrow text converted to wide through the string code page.
    explicit TFileName(const char* narrow);
    // The folder followed by AppendComponent(component).
    TFileName(const WideChar* folder, const WideChar* component);
    // Shares the text and copies the number; the stored hash is 0.
    TFileName(const TFileName& other) : THashableElement(), TStringEx<WideChar>(other) {}
    // Takes the other's text, stored hash and number.
    TFileName& operator=(const TFileName& other) = default;
    ~TFileName() override = default;

    // The narrow text converted to wide; the number becomes 0.
    void AssignNarrow(const char* narrow);

    // No-case order of the texts; with `mode` 0 equal texts are ordered by
    // their numbers (-1, 0, 1). A null `other` sorts before every name.
    int32_t Compare(const TObject* other, int32_t mode) const override;
    // Mode 0: equal numbers and texts equal without case; mode 1: texts
    // equal without case; any other mode: false.
    bool IsEqual(const TObject* other, int32_t mode) const override;
    TObject* Clone(uintptr_t reserved) const override;
    uint32_t Hash() const override;
    // The node `name` (with `index`) of the stream holds the text as narrow
    // text in "str" and the number in "v64"; a text the narrow form cannot
    // hold is kept exactly in "utf8" as well, which Load prefers.
    void Store(TTreeStream* stream, uint32_t reserved, const char* name,
               int32_t index) const override;
    bool Load(TTreeStream* stream, uint32_t reserved, const char* name, int32_t index) override;

    // The running program's own file, in full; empty when the system cannot
    // tell it.
    static TFileName ModulePath();
    static TFileName ModuleFolder();
    // An absolute `relative` as it is, else ModuleFolder() joined with it.
    static TFileName ModuleRelativePath(const WideChar* relative);
    static TFileName CommonResourcePath();

    // Joins a component: a backslash between unless the text is empty or
    // already ends with a separator, one leading separator of the component
    // skipped. An empty component changes nothing.
    void AppendComponent(const WideChar* component);
    // kTrimEnd: separators at the end go; kTrimStart: those at the start.
    void TrimSeparators(uint32_t flags);
    // Reduces the name to its folder: 'C:\dir\file' to 'C:\dir', 'C:\' to
    // 'C:', a bare relative file name to the empty text; a share root
    // '\\srv\share' has no folder above it and stays.
    void ToFolder();
    TFileName Folder() const;
    // The text after the last separator; unless `keepExtension`, cut at its
    // last ".".
    TString<WideChar> FileNamePart(bool keepExtension) const;
    // '\\srv\share' of a share path, 'c' or 'c:\' of a drive path (with
    // `withSeparator` a backslash ends the root); otherwise empty.
    TString<WideChar> RootOf(bool withSeparator) const;

    // Removes the text's extension when the list (items separated by "|") has
    // an item that begins, ignoring case, with it; a null list or one holding
    // "*" takes any extension. A leading "." or a dot inside a folder name
    // makes no extension.
    static void RemoveExtension(TString<WideChar>& text, const WideChar* list);
    // Gives the text the extension: with a list, any extension of the list
    // (or the new one) is replaced; without a list, trailing dots go and the
    // extension is added after what is there. A null extension removes as
    // RemoveExtension does; an empty text stays empty.
    static void SetExtension(TString<WideChar>& text, const WideChar* list,
                             const WideChar* extension);
    // Hash of the text's bytes, each unit folded as the no-case comparison
    // folds it: names that compare equal ignoring case hash alike. An ASCII
    // letter counts in upper case.
    static uint32_t NameHash(const TString<WideChar>& text);
};

static_assert(sizeof(TFileName) == 32, "links, stored hash, text and number in 32-bit slots");
