/*
 * Builds and cuts path texts: joins components, trims separators, and takes out the folder, the
 * file name or the root. ToFolder changes the name in place, while Folder does the same to a copy.
 * ToFolder also asks RootOf how far a share path may be cut.
 */
#include "framework/files/file_name.h"

#include "framework/files/path_checks.h"

void TFileName::AppendComponent(const WideChar* component) {
    if (!component || *component == 0)
        return;
    // A copy first: the component may lie in this name's own buffer.
    const TString<WideChar> rest(component[0] == '\\' || component[0] == '/' ? component + 1
                                                                             : component);
    // An empty name gets no separator, so the result stays relative: '' and 'b' give 'b', not
    // '\b'.
    if (!IsEmpty())
        EnsureEndsWith(kPathSeparators);
    InsertChars(kStringEnd, rest.Text(), rest.Length());
}

void TFileName::TrimSeparators(uint32_t flags) {
    Trim(kPathSeparators, flags);
}

// 'C:\a\b\' becomes 'C:\a', and 'C:\a' becomes 'C:'. Without a separator a relative 'a' becomes
// empty, but 'C:' stays.
void TFileName::ToFolder() {
    const TFileName saved(*this);
    TrimSeparators(kTrimEnd);
    int32_t separator = FindLastOf(kPathSeparators);
    if (separator >= 0) {
        Truncate(separator);
        // A share root has no folder above it: '\\srv\share' stays whole.
        if (HasSharePrefix(saved.Text()) && saved.RootOf(false).Length() > Length())
            Assign(saved);
    } else if (!IsAbsolutePath(Text())) {
        Clear();
    }
    TrimSeparators(kTrimEnd);
}

TFileName TFileName::Folder() const {
    TFileName folder(*this);
    folder.ToFolder();
    return folder;
}

TString<WideChar> TFileName::FileNamePart(bool keepExtension) const {
    TString<WideChar> part = Tail(FindLastOf(kPathSeparators) + 1);
    if (!keepExtension)
        part.Truncate(part.FindLastDot());
    return part;
}

// 'C:\x' gives 'C:\' with the separator and just 'C' without it. A relative name gives the empty
// text either way.
TString<WideChar> TFileName::RootOf(bool withSeparator) const {
    TString<WideChar> root;
    if (HasSharePrefix(Text())) {
        ShareMatch share = MatchShare(Text());
        if (share.length > 0 && share.start == 0)
            root = Substring(0, share.length);
    } else if (HasDriveLetter(Text())) {
        root = Substring(0, withSeparator ? 2 : 1);
    }
    if (withSeparator && !root.IsEmpty())
        root.InsertChar(kStringEnd, '\\');
    return root;
}
