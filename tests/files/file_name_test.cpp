/*
 * Checks file names as values: how they share text buffers, carry a number and a stored hash,
 * compare and hash without regard to case, and how paths are cut, joined and given extensions. The
 * tests are mostly tables, where a name is built from a case, one operation is applied and its
 * text is compared in narrow form. Comparison and hashing depend on each other, because a hash map
 * can find an equal name only if both hash alike. Case mapping follows the process-wide locale,
 * which one test changes for its own scope.
 */
#include "framework/files/file_name.h"

#include "framework/memory/ownership_map.h"
#include "framework/objects/flex_hash_map.h"
#include "framework/strings/string_compare.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace {

using TWide = TString<WideChar>;

// Keeps null apart from the empty text in failure messages, since the extension functions treat a
// null list and an empty one differently.
std::string ShowName(const WideChar* text) {
    return text ? Show(TWide(text)) : std::string("(null)");
}

TFileName Named(const WideChar* text, int64_t value = 0) {
    // The braces matter: with parentheses this line would declare a function named name instead of
    // an object.
    TFileName name{TWide(text)};
    name.SetValue(value);
    return name;
}

TEST(TStringEx, ConstructionAndAssignmentShareTextAndCarryTheNumber) {
    TStringEx<WideChar> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Value(), 0);

    TWide text(KV_WIDE("abc"));
    TStringEx<WideChar> shared(text);
    EXPECT_TRUE(shared.SharesBufferWith(text));
    EXPECT_EQ(shared.Value(), 0);

    const WideChar raw[] = KV_WIDE("xyz");
    TStringEx<WideChar> copied(raw);
    EXPECT_EQ(Show(copied), "xyz");
    EXPECT_NE(copied.Text(), raw);
    // The cast gives the null a type and so picks the constructor from raw text, which must take
    // null as empty.
    EXPECT_TRUE(TStringEx<WideChar>(static_cast<const WideChar*>(nullptr)).IsEmpty());

    shared.SetValue(-5);
    TStringEx<WideChar> copy(shared);
    EXPECT_TRUE(copy.SharesBufferWith(text));
    EXPECT_EQ(copy.Value(), -5);

    copied = shared;
    EXPECT_TRUE(copied.SharesBufferWith(text));
    EXPECT_EQ(copied.Value(), -5);
    // Assigning through a second name avoids a compiler warning about self-assignment. The buffer
    // and the number must survive even though source and target are the same object.
    auto& self = copied;
    copied = self;
    EXPECT_EQ(Show(copied), "abc");
    EXPECT_EQ(copied.Value(), -5);
}

TEST(TFileName, ConstructorsStartWithHashAndNumberZero) {
    TWide text(KV_WIDE("C:\\x"));
    TFileName original(text);
    original.SetValue(9);
    original.SetStoredHash(0x55);
    // The original holds hash 0x55 and number 9, and its copy must take the number but start with
    // hash 0. The checks after the loop pick entries 1 and 4 by index, so the order of the table
    // matters.
    struct Case {
        const char* what;
        TFileName name;
        const char* text;
    };
    const Case cases[] = {
        {"default", TFileName(), ""},
        {"shared text", TFileName(text), "C:\\x"},
        {"narrow", TFileName("C:\\n\\a.wav"), "C:\\n\\a.wav"},
        {"folder and component", TFileName(KV_WIDE("dir"), KV_WIDE("\\x")), "dir\\x"},
        {"copy", TFileName(original), "C:\\x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(c.name), c.text) << c.what;
        EXPECT_EQ(c.name.StoredHash(), 0u) << c.what;
    }
    EXPECT_TRUE(cases[1].name.SharesBufferWith(text));
    EXPECT_EQ(cases[1].name.Value(), 0);
    EXPECT_TRUE(cases[4].name.SharesBufferWith(text));
    EXPECT_EQ(cases[4].name.Value(), 9);
}

// Assignment takes the stored hash along, unlike the copy constructor, which leaves it at 0.
// Assigning a narrow text puts the number back to 0, here from 7.
TEST(TFileName, AssignmentTakesHashAndNumber) {
    TFileName original(TWide(KV_WIDE("a.wav")));
    original.SetValue(7);
    original.SetStoredHash(0x1234);
    TFileName target("old");
    target = original;
    EXPECT_TRUE(target.SharesBufferWith(original));
    EXPECT_EQ(target.StoredHash(), 0x1234u);
    EXPECT_EQ(target.Value(), 7);

    target.AssignNarrow("C:\\b.txt");
    EXPECT_EQ(Show(target), "C:\\b.txt");
    EXPECT_EQ(target.Value(), 0);
}

TEST(TFileName, CloneCopiesIntoTheHeapAndDeleteReleasesTheText) {
    TFileName original = Named(KV_WIDE("C:\\dir\\clip.wav"), 42);
    original.SetStoredHash(0x77);
    // The count is taken before cloning and only compared relatively, so it does not matter how
    // many holders the text has by then. The clone adds one holder, and Delete must give exactly
    // that one back.
    const int32_t holders = original.RefCount();
    TObject* clone = original.Clone(0);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(IsHeapAddress(clone), 0u);
    auto* name = static_cast<TFileName*>(clone);
    EXPECT_TRUE(name->SharesBufferWith(original));
    EXPECT_EQ(name->Value(), 42);
    // A clone follows the copy constructor: the number 42 comes along, the stored hash 0x77 does
    // not.
    EXPECT_EQ(name->StoredHash(), 0u);
    EXPECT_TRUE(name->IsEqual(&original, 0));
    EXPECT_EQ(original.RefCount(), holders + 1);
    clone->Delete();
    EXPECT_EQ(original.RefCount(), holders);
}

TEST(TFileName, CompareAndIsEqualIgnoreCaseThenWeighTheNumber) {
    // Mode 0 weighs the numbers, mode 1 only the names; IsEqual knows no
    // other mode.
    struct Case {
        const WideChar* first;
        int64_t firstValue;
        const WideChar* second;
        int64_t secondValue;
        int32_t mode;
        int32_t sign;
        bool equal;
    };
    // The names decide first, so "b" with 0 comes after "A" with 9. Only equal names go on to the
    // numbers: 5 against 7 gives -1 in mode 0 and 0 in mode 1. The pair 2^40 and 1 needs a full
    // 64-bit comparison, as a difference cut to 32 bits would be -1 and turn the order round. For
    // modes 2 and -1, equal names still compare as 0 while IsEqual says no.
    const Case cases[] = {
        {KV_WIDE("A.WAV"), 5, KV_WIDE("a.wav"), 7, 0, -1, false},
        {KV_WIDE("A.WAV"), 5, KV_WIDE("a.wav"), 7, 1, 0, true},
        {KV_WIDE("a.wav"), 7, KV_WIDE("A.WAV"), 5, 0, 1, false},
        {KV_WIDE("C:\\A.wav"), 3, KV_WIDE("c:\\a.WAV"), 3, 0, 0, true},
        {KV_WIDE("C:\\A.wav"), 3, KV_WIDE("c:\\a.WAV"), 4, 0, -1, false},
        {KV_WIDE("C:\\A.wav"), 3, KV_WIDE("c:\\a.WAV"), 4, 1, 0, true},
        {KV_WIDE("a"), 0, KV_WIDE("b"), 0, 0, -1, false},
        {KV_WIDE("x"), -1, KV_WIDE("x"), -1, 0, 0, true},
        {KV_WIDE("x"), int64_t{1} << 40, KV_WIDE("x"), 1, 0, 1, false},
        {KV_WIDE("x"), -3, KV_WIDE("x"), 2, 0, -1, false},
        {KV_WIDE("b"), 0, KV_WIDE("A"), 9, 0, 1, false},
        {KV_WIDE("a"), 9, KV_WIDE("ab"), 0, 0, -1, false},
        {KV_WIDE("a"), 0, KV_WIDE("ab"), 0, 1, -1, false},
        {KV_WIDE("a"), 0, KV_WIDE("B"), 0, 1, -1, false},
        {KV_WIDE("a"), 0, KV_WIDE("a"), 0, 2, 0, false},
        {KV_WIDE("a"), 0, KV_WIDE("a"), 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        TFileName first = Named(c.first, c.firstValue);
        TFileName second = Named(c.second, c.secondValue);
        int32_t order = first.Compare(&second, c.mode);
        // Only the sign is compared here, because differing names may give a result of another
        // size than 1.
        int32_t sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.sign) << ShowName(c.first) << " : " << ShowName(c.second) << " mode "
                                << c.mode;
        EXPECT_EQ(first.IsEqual(&second, c.mode), c.equal)
            << ShowName(c.first) << " : " << ShowName(c.second) << " mode " << c.mode;
    }
    // Equal names: the numbers give exactly -1 and 1.
    TFileName smaller = Named(KV_WIDE("x"), 3);
    TFileName greater = Named(KV_WIDE("x"), 5);
    EXPECT_EQ(smaller.Compare(&greater, 0), -1);
    EXPECT_EQ(greater.Compare(&smaller, 0), 1);
    // A null counts as smaller than a name and equal to none.
    EXPECT_GT(smaller.Compare(nullptr, 0), 0);
    EXPECT_FALSE(smaller.IsEqual(nullptr, 1));
}

TEST(TFileName, NameHashOfTheTextBytes) {
    // The expected values fit a hash that is multiplied by four before a byte is added. For "ab"
    // the bytes 0x41, 0, 0x42, 0 give 65, 260, 1106 and 4424, which is 0x1148. For U+0080 the
    // first byte counts as -128, and the zero byte after it makes that -512, or 0xFFFFFE00.
    struct Case {
        const WideChar* text;
        uint32_t hash;
    };
    // Low byte first, each upper-cased: 'a' is 0x41 then 0x00.
    const Case cases[] = {
        {KV_WIDE(""), 0},
        {KV_WIDE("A"), 0x104},
        {KV_WIDE("a"), 0x104},
        {KV_WIDE("ab"), 0x1148},
        {KV_WIDE("\u0080"), 0xFFFFFE00}, // a byte of 0x80 and above
                                         // counts as negative
        {KV_WIDE("\u4100"), 0x41},       // the high byte comes second
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFileName::NameHash(TWide(c.text)), c.hash) << ShowName(c.text);
    EXPECT_EQ(Named(KV_WIDE("ab")).Hash(), 0x1148u);
    EXPECT_EQ(TFileName::NameHash(TWide(KV_WIDE("C:\\Apps\\Korvane.EXE"))),
              TFileName::NameHash(TWide(KV_WIDE("c:\\apps\\korvane.exe"))));
    EXPECT_NE(TFileName::NameHash(TWide(KV_WIDE("a.wav"))),
              TFileName::NameHash(TWide(KV_WIDE("b.wav"))));
}

// The user's locale of a desktop, with case mapping beyond ASCII, for a
// scope; the locale before is restored.
class UserLocale {
public:
    // Calling setlocale with null only asks for the current locale. Its answer is copied into a
    // string, because a later setlocale call may overwrite the storage it points to.
    UserLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
        // The names follow the POSIX and the Windows spelling, and the first one the system knows
        // is kept. A refused name changes nothing, so with neither installed the old locale stays
        // and Name() is null.
        for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"})
            if (std::setlocale(LC_ALL, name)) {
                name_ = name;
                return;
            }
    }
    ~UserLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    const char* Name() const { return name_; }

private:
    std::string before_;
    const char* name_ = nullptr;
};

// Names that the no-case comparison calls equal enter a map with mapFlag 1
// as one key, so they must hash alike.
TEST(TFileName, NamesEqualIgnoringCaseHashAlike) {
    // Has to be in place before the first comparison and stay until the end of the test, since the
    // folding is done by the locale.
    UserLocale locale;
    if (!locale.Name())
        GTEST_SKIP() << "no user locale with case mapping beyond ASCII";
    const struct {
        const WideChar* first;
        const WideChar* second;
    } cases[] = {
        {KV_WIDE("\u00E4"), KV_WIDE("\u00C4")},
        {KV_WIDE("C:\\Take \u00C4.wav"), KV_WIDE("c:\\take \u00E4.WAV")},
        {KV_WIDE("\u212A"), KV_WIDE("k")}, // the Kelvin sign
        {KV_WIDE("\u0416"), KV_WIDE("\u0436")},
    };
    const TFileName lower = Named(cases[0].first);
    const TFileName upper = Named(cases[0].second);
    // Makes sure the locale really folds beyond ASCII. The loop below accepts unequal pairs too,
    // so without this check it could pass with no equal pair at all.
    ASSERT_TRUE(lower.IsEqual(&upper, 1)) << locale.Name();
    for (const auto& c : cases) {
        SCOPED_TRACE(ShowName(c.first) + " " + locale.Name());
        const TFileName first = Named(c.first);
        const TFileName second = Named(c.second);
        const bool equal = first.IsEqual(&second, 1); // the Kelvin sign by the locale
        if (equal) {
            EXPECT_EQ(first.Hash(), second.Hash());
        }
        TFlexHashMapImp map;
        auto* entered = new TFileName(first);
        ASSERT_EQ(map.Insert(entered), entered);
        TFileName again(second);
        // For an equal name the map hands back the entry it already holds and does not take the
        // new one. An unequal name becomes a second entry, so the result is then the address of
        // again itself.
        EXPECT_EQ(map.Insert(&again) == entered, equal);
        EXPECT_EQ(map.Count(), equal ? 1 : 2);
        // The name again lives on the stack and is destroyed before the map, which was declared
        // earlier. Left inside, it would leave the map holding a pointer to a dead object.
        if (map.Count() == 2)
            map.Remove(&again); // the caller's
    }
    // Every unit hashes as the unit it folds to.
    for (uint32_t unit = 1; unit < 0x10000; ++unit) {
        const WideChar text[] = {static_cast<WideChar>(unit), 0};
        const WideChar folded[] = {FoldNoCase(text[0]), 0};
        ASSERT_EQ(TFileName::NameHash(TWide(text)), TFileName::NameHash(TWide(folded))) << unit;
    }
}

TEST(TFileName, ToFolderKeepsTheFolder) {
    struct Case {
        const WideChar* path;
        const char* folder;
    };
    // Trailing separators go first and then the last component, so "C:/dir/sub//" becomes
    // "C:/dir". A drive or a complete share is the top and stays as it is, while a server without
    // a share has no folder and gives the empty text.
    const Case cases[] = {
        {KV_WIDE("C:\\dir\\file.txt"), "C:\\dir"},
        {KV_WIDE("C:\\dir"), "C:"},
        {KV_WIDE("C:\\"), "C:"},
        {KV_WIDE("C:"), "C:"},
        {KV_WIDE("C:/dir/sub//"), "C:/dir"},
        {KV_WIDE("dir\\file"), "dir"},
        {KV_WIDE("file"), ""},
        {KV_WIDE(""), ""},
        {KV_WIDE("\\\\srv\\share\\dir"), "\\\\srv\\share"},
        {KV_WIDE("\\\\srv\\share"), "\\\\srv\\share"},
        {KV_WIDE("\\\\srv\\share\\"), "\\\\srv\\share"},
        {KV_WIDE("\\\\srv"), ""},
    };
    for (const Case& c : cases) {
        TFileName name = Named(c.path, 6);
        name.SetStoredHash(0x99);
        TFileName folder = name.Folder();
        EXPECT_EQ(Show(folder), c.folder) << ShowName(c.path);
        EXPECT_EQ(ShowName(name.Text()), ShowName(c.path)) << "Folder leaves the name";
        // Folder returns a new name, ToFolder cuts this one in place. The number and the stored
        // hash stay, so after the cut the hash is still the 0x99 set before and is not computed
        // anew.
        name.ToFolder();
        EXPECT_EQ(Show(name), c.folder) << ShowName(c.path);
        EXPECT_EQ(name.Value(), 6);
        EXPECT_EQ(name.StoredHash(), 0x99u);
    }
}

TEST(TFileName, TrimSeparatorsByFlag) {
    struct Case {
        uint32_t flags;
        const char* trimmed;
    };
    // The text has a run of both kinds of separator at either end. A flag removes the whole run on
    // its side, and the separator between the components is left alone.
    const Case cases[] = {
        {kTrimEnd, "/\\dir\\x"},
        {kTrimStart, "dir\\x\\/"},
        {kTrimStart | kTrimEnd, "dir\\x"},
        {0, "/\\dir\\x\\/"},
    };
    for (const Case& c : cases) {
        TFileName name = Named(KV_WIDE("/\\dir\\x\\/"));
        name.TrimSeparators(c.flags);
        EXPECT_EQ(Show(name), c.trimmed) << c.flags;
    }
}

// A text taken from a name under a yes/no option, and the text expected.
struct OptionCase {
    const WideChar* path;
    bool option;
    const char* expected;
};

// The table's size is deduced from the array, and the operation is passed as a pointer to member.
// That way FileNamePart and RootOf, which share the same signature, use one loop.
template <size_t N>
void ExpectEach(const OptionCase (&cases)[N], TWide (TFileName::*operation)(bool) const) {
    for (const OptionCase& c : cases)
        EXPECT_EQ(Show((Named(c.path).*operation)(c.option)), c.expected)
            << ShowName(c.path) << " option " << c.option;
}

TEST(TFileName, FileNamePartWithOrWithoutTheExtension) {
    // The extension starts at the last dot of the last component: "y.tar.gz" loses only ".gz", and
    // the dot in the folder "a.b" does not count. A name that is all extension, such as ".cfg",
    // leaves nothing.
    const OptionCase cases[] = {
        {KV_WIDE("C:\\Apps\\Korvane.exe"), false, "Korvane"},
        {KV_WIDE("C:\\Apps\\Korvane.exe"), true, "Korvane.exe"},
        {KV_WIDE("C:\\a.b\\c"), false, "c"},
        {KV_WIDE("C:\\dir\\"), false, ""},
        {KV_WIDE(".cfg"), false, ""},
        {KV_WIDE("x\\y.tar.gz"), true, "y.tar.gz"},
        {KV_WIDE("x\\y.tar.gz"), false, "y.tar"},
        {KV_WIDE("x/y.z"), false, "y"},
        {KV_WIDE("name"), false, "name"},
        {KV_WIDE(""), true, ""},
    };
    ExpectEach(cases, &TFileName::FileNamePart);
}

TEST(TFileName, RootOfDriveOrShareWithOrWithoutTheSeparator) {
    // Without the separator a drive is reduced to its letter, while with it the colon and a
    // backslash are given even for a bare "D:". A share needs both server and share name, so
    // "\\srv" alone or a third leading separator yields no root. Separators inside the share keep
    // their kind.
    const OptionCase cases[] = {
        {KV_WIDE("c:\\x"), false, "c"},
        {KV_WIDE("c:\\x"), true, "c:\\"},
        {KV_WIDE("D:"), true, "D:\\"},
        {KV_WIDE("\\\\srv\\shr\\x"), false, "\\\\srv\\shr"},
        {KV_WIDE("\\\\srv\\shr\\x"), true, "\\\\srv\\shr\\"},
        {KV_WIDE("\\\\srv/shr"), false, "\\\\srv/shr"},
        {KV_WIDE("\\\\srv"), true, ""},
        {KV_WIDE("\\\\\\srv\\shr"), false, ""},
        {KV_WIDE("x\\y"), false, ""},
        {KV_WIDE("x\\y"), true, ""},
        {KV_WIDE(""), true, ""},
    };
    ExpectEach(cases, &TFileName::RootOf);
}

TEST(TFileName, AppendComponent) {
    struct Case {
        const WideChar* name;
        const WideChar* component;
        const char* joined;
    };
    // One leading separator is taken off the component, and a backslash is put in unless the name
    // is empty or already ends in a separator. "dir" with "/x/y" therefore gives "dir\x/y", and of
    // two leading backslashes the second one stays. An empty or null component changes nothing,
    // not even by adding a separator.
    const Case cases[] = {
        {KV_WIDE("dir"), KV_WIDE("\\x"), "dir\\x"},
        {KV_WIDE("dir/"), KV_WIDE("x"), "dir/x"},
        {KV_WIDE(""), KV_WIDE("\\x"), "x"},
        {KV_WIDE("dir"), KV_WIDE("\\\\x"), "dir\\\\x"},
        {KV_WIDE("dir"), KV_WIDE("/x/y"), "dir\\x/y"},
        {KV_WIDE("dir\\"), KV_WIDE("x"), "dir\\x"},
        {KV_WIDE("dir"), KV_WIDE(""), "dir"},
        {KV_WIDE("dir"), nullptr, "dir"},
        {KV_WIDE(""), KV_WIDE("\\"), ""},
    };
    for (const Case& c : cases) {
        TFileName name = Named(c.name);
        name.AppendComponent(c.component);
        EXPECT_EQ(Show(name), c.joined) << ShowName(c.name) << " + " << ShowName(c.component);
    }
    // The component points into the very buffer that is being extended, so the text must still be
    // readable when that buffer grows or moves.
    TFileName twice = Named(KV_WIDE("ab"));
    twice.AppendComponent(twice.Text());
    EXPECT_EQ(Show(twice), "ab\\ab");
}

TEST(TFileName, RemoveExtensionByList) {
    struct Case {
        const WideChar* text;
        const WideChar* list;
        const char* result;
    };
    // The list is split at the bars, and a null list acts like "*". An extension also matches when
    // it is the beginning of an entry: "tx" is removed for "txt", and so is the empty one of "a.",
    // but "text" is not. Blanks in an entry count, an empty list matches nothing here, and a dot
    // at the start of the name begins no extension.
    const Case cases[] = {
        {KV_WIDE("a.txt"), KV_WIDE("*"), "a"},
        {KV_WIDE(".profile"), KV_WIDE("*"), ".profile"},
        {KV_WIDE("dir.d\\file"), KV_WIDE("*"), "dir.d\\file"},
        {KV_WIDE("dir.d/file"), nullptr, "dir.d/file"},
        {KV_WIDE("x\\a.b.c"), nullptr, "x\\a.b"},
        {KV_WIDE("a.wav"), KV_WIDE("mp3|*"), "a"},
        {KV_WIDE("A.TXT"), KV_WIDE("txt|doc"), "A"},
        {KV_WIDE("a.doc"), KV_WIDE("txt|doc"), "a"},
        {KV_WIDE("a.tx"), KV_WIDE("txt|doc"), "a"},
        {KV_WIDE("a.text"), KV_WIDE("txt|doc"), "a.text"},
        {KV_WIDE("a.txt"), KV_WIDE(" txt"), "a.txt"},
        {KV_WIDE("a."), KV_WIDE("txt"), "a"},
        {KV_WIDE("a.txt"), KV_WIDE(""), "a.txt"},
        {KV_WIDE("noext"), KV_WIDE("txt"), "noext"},
    };
    for (const Case& c : cases) {
        TWide text(c.text);
        TFileName::RemoveExtension(text, c.list);
        EXPECT_EQ(Show(text), c.result) << ShowName(c.text) << " list " << ShowName(c.list);
    }
}

TEST(TFileName, SetExtensionByList) {
    struct Case {
        const WideChar* text;
        const WideChar* list;
        const WideChar* extension;
        const char* result;
    };
    // The old extension goes only if the list matches it, then the new one is added. A null list
    // removes no extension here, unlike in RemoveExtension, so "a.txt" becomes "a.txt.exe"; dots
    // at the end are dropped all the same. With the list "txt", "a.exe" is not given a second
    // "exe". An empty name stays empty, and a null or empty extension adds nothing.
    const Case cases[] = {
        {KV_WIDE("Korvane-app"), KV_WIDE("*"), KV_WIDE("exe"), "Korvane-app.exe"},
        {KV_WIDE("Korvane.Main-app"), KV_WIDE("*"), KV_WIDE("exe"), "Korvane.exe"},
        {KV_WIDE("name."), KV_WIDE("*"), KV_WIDE("exe"), "name.exe"},
        {KV_WIDE("a.txt"), nullptr, KV_WIDE("exe"), "a.txt.exe"},
        {KV_WIDE("a.."), nullptr, KV_WIDE("exe"), "a.exe"},
        {KV_WIDE("a.."), nullptr, KV_WIDE(""), "a"},
        {KV_WIDE("a.exe"), KV_WIDE("txt"), KV_WIDE("exe"), "a.exe"},
        {KV_WIDE("a.TXT"), KV_WIDE("txt"), KV_WIDE("exe"), "a.exe"},
        {KV_WIDE("a.doc"), KV_WIDE("txt"), KV_WIDE("exe"), "a.doc.exe"},
        {KV_WIDE("a.txt"), KV_WIDE("txt"), KV_WIDE(""), "a"},
        {KV_WIDE("a.txt"), KV_WIDE("*"), nullptr, "a"},
        {KV_WIDE("a.txt"), KV_WIDE("doc"), nullptr, "a.txt"},
        {KV_WIDE(""), KV_WIDE("*"), KV_WIDE("exe"), ""},
    };
    for (const Case& c : cases) {
        TWide text(c.text);
        TFileName::SetExtension(text, c.list, c.extension);
        EXPECT_EQ(Show(text), c.result) << ShowName(c.text) << " list " << ShowName(c.list)
                                        << " extension " << ShowName(c.extension);
    }
    TWide own(KV_WIDE("a.wav"));
    // The new extension is the "wav" inside the text being changed, so it must be read correctly
    // although its own buffer is modified. With a null list it is appended even though the name
    // already ends in it.
    TFileName::SetExtension(own, nullptr, own.Text() + 2);
    EXPECT_EQ(Show(own), "a.wav.wav");
}

} // namespace
