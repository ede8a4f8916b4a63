// The narrow matcher against the Lua 5.4 interpreter's string.find on the
// patterns where both languages mean the same, with "%" in place of "/".
// Native tree only: it runs the lua5.4 program the configure step found
// (KV_LUA_PROGRAM) as a subprocess.
#ifndef _WIN32

#include "framework/patterns/narrow_pattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One pattern in both notations. The two strings grow in step, so each added piece must mean the
// same to both engines.
struct Pair {
    std::string ours;
    std::string lua;
};

// Random patterns of the shared subset: characters, ".", sets with ranges
// and "/d" "/w" items, the classes "/d" "/w" and their complements, escaped
// specials, the four quantifiers, captures, back-references to closed
// captures, "/b" and "/f", and "$" at the end.
class SharedSubset {
public:
    explicit SharedSubset(uint32_t seed) : random_(seed) {}

    // Starts a new pattern with no captures: 1 to 4 elements at the top level, then a closing "$"
    // in one of six.
    Pair Pattern() {
        Pair pattern;
        opened_ = 0;
        closed_.clear();
        Sequence(pattern, 0, 1 + Below(4));
        if (Below(6) == 0)
            Add(pattern, "$", "$");
        return pattern;
    }

    std::string Text() {
        // Repeated letters make matches likelier. The last byte of the array, its terminator, is
        // left out, so the text has no zero byte and c_str() shows all of it.
        static const char kAlphabet[] = "aaabb1 .%/[";
        std::string text;
        for (int n = Below(12); n > 0; --n)
            text += kAlphabet[Below(sizeof kAlphabet - 1)];
        return text;
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    static void Add(Pair& pair, const std::string& ours, const std::string& lua) {
        pair.ours += ours;
        pair.lua += lua;
    }

    void Sequence(Pair& pattern, int depth, int elements) {
        for (int i = 0; i < elements; ++i)
            Element(pattern, depth);
    }

    // Groups, back-references, "/b" and "/f" return before a quantifier is added, since
    // quantifiers apply only to single-character elements. A case whose condition fails falls to a
    // single character instead.
    void Element(Pair& pattern, int depth) {
        switch (Below(10)) {
        case 0:
            // The depth test allows a group inside a group but no third level, and the limit of
            // nine keeps every capture number to one digit.
            if (depth < 2 && opened_ < 9) {
                int number = ++opened_;
                Add(pattern, "(", "(");
                Sequence(pattern, depth + 1, 1 + Below(3));
                Add(pattern, ")", ")");
                // The number is fixed at "(" but published only after ")", so no reference points
                // to a capture still open: in "((a)b)" capture 2 is closed before capture 1.
                closed_.push_back(number);
                return;
            }
            break;
        case 1:
            if (!closed_.empty()) {
                std::string digit(1, static_cast<char>('0' + closed_[Below(closed_.size())]));
                Add(pattern, "/" + digit, "%" + digit);
                return;
            }
            break;
        case 2:
            Add(pattern, "/bab", "%bab");
            return;
        case 3: {
            Pair set = Set();
            Add(pattern, "/f" + set.ours, "%f" + set.lua);
            return;
        }
        default:
            break;
        }
        Single(pattern);
        static const char* const kQuantifiers[] = {"", "", "*", "+", "-", "?"};
        const char* quantifier = kQuantifiers[Below(6)];
        Add(pattern, quantifier, quantifier);
    }

    void Single(Pair& pattern) {
        // Entries of the two tables pair up by index. A plain "%" needs "%%" in Lua, while "//"
        // becomes a plain "/" there.
        static const char* const kOurs[] = {"a",  "b",  "1",  " ",  ".", "/d", "/w", "/D",
                                            "/W", "/.", "/[", "//", "%", "/%", "/a"};
        static const char* const kLua[] = {"a",  "b",  "1",  " ", ".",  "%d", "%w", "%D",
                                           "%W", "%.", "%[", "/", "%%", "%%", "a"};
        int pick = Below(sizeof kOurs / sizeof kOurs[0] + 3);
        if (pick >= static_cast<int>(sizeof kOurs / sizeof kOurs[0])) {
            Pair set = Set();
            Add(pattern, set.ours, set.lua);
            return;
        }
        // "/a" is the letter a for the narrow matcher; Lua reads "%a" as the
        // letter class, so it gets the plain letter.
        Add(pattern, kOurs[pick], kLua[pick]);
    }

    Pair Set() {
        Pair set{"[", "["};
        if (Below(3) == 0)
            Add(set, "^", "^");
        // An unescaped "]" is a member only in first place, after "[" or "[^"; later it would
        // close the set.
        if (Below(8) == 0)
            Add(set, "]", "]");
        static const char* const kOurs[] = {"a", "b", "a-b", "0-9", "/d", "/w", " ", ".", "/]"};
        static const char* const kLua[] = {"a", "b", "a-b", "0-9", "%d", "%w", " ", ".", "%]"};
        for (int n = 1 + Below(3); n > 0; --n) {
            int pick = Below(sizeof kOurs / sizeof kOurs[0]);
            Add(set, kOurs[pick], kLua[pick]);
        }
        Add(set, "]", "]");
        return set;
    }

    std::mt19937 random_;
    int opened_ = 0;
    std::vector<int> closed_;
};

// Two digits per byte, so a space in a pattern or text, written as 20, cannot be taken for the
// space between the two fields.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

std::string TemporaryFile(const std::string& contents) {
    // mkstemp writes the final name into this array. The caller removes the file; an empty result
    // means that none was made.
    char path[] = "/tmp/kv_narrow_lua_XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0)
        return {};
    FILE* file = fdopen(descriptor, "w");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    return path;
}

// Each input line gives one output line, which keeps answers and cases aligned; pcall turns a
// refused pattern into "error" instead of ending the run. The outer parentheses in bytes() drop
// the replacement count that gsub returns as a second value.
constexpr const char* kScript = R"(
local function bytes(hex)
  return (hex:gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end
for line in io.lines(arg[1]) do
  local pattern, text = line:match("^(%x*) (%x*)$")
  local ok, first, last = pcall(string.find, bytes(text), bytes(pattern))
  if not ok then print("error") elseif first then print(first .. " " .. last) else print("none") end
end
)";

// Runs every case through one Lua process; one answer line per case.
std::vector<std::string> LuaAnswers(const std::vector<std::pair<Pair, std::string>>& cases) {
    std::string input;
    for (const auto& c : cases)
        input += Hex(c.first.lua) + " " + Hex(c.second) + "\n";
    std::string script = TemporaryFile(kScript);
    std::string data = TemporaryFile(input);
    std::vector<std::string> answers;
    std::string command = std::string("'") + KV_LUA_PROGRAM + "' " + script + " " + data;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // Generated texts have at most 11 characters, so "12 11", an empty match at the end, is as
        // long as an answer gets.
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) {
            line[std::strcspn(line, "\n")] = 0;
            answers.push_back(line);
        }
        pclose(pipe);
    }
    std::remove(script.c_str());
    std::remove(data.c_str());
    return answers;
}

std::string OurAnswer(const std::string& pattern, const std::string& text) {
    NarrowMatchState state;
    state.textStart = text.c_str();
    state.textEnd = state.textStart + text.size();
    for (const char* start = state.textStart; start <= state.textEnd; ++start) {
        state.captureCount = 0;
        if (const char* end = MatchAt(state, start, pattern.c_str())) {
            TString<char> found;
            FindFirst(pattern.c_str(), text.c_str(), found);
            if (found.Length() != end - start) // FindFirst must agree with MatchAt
                return "FindFirst differs";
            // Lua counts from 1 and includes the last character: offsets 1 to 5 give "2 5", and an
            // empty match at offset 0 gives "1 0".
            return std::to_string(start - state.textStart + 1) + " " +
                   std::to_string(end - state.textStart);
        }
    }
    return "none";
}

TEST(NarrowPatternAgainstLua, AgreesOnRandomPatternsAndTexts) {
    SharedSubset subset(20240611);
    std::vector<std::pair<Pair, std::string>> cases;
    for (int i = 0; i < 6000; ++i) {
        // A statement of its own fixes the order of the random draws; as arguments of one call,
        // Pattern() and Text() could run in either order.
        Pair pattern = subset.Pattern();
        cases.emplace_back(pattern, subset.Text());
    }
    // A few fixed cases in front, so that a broken generator cannot hide a
    // broken comparison.
    cases.insert(cases.begin(), {{{"(a+)/1", "(a+)%1"}, "xaaaa"}, {{"/bab", "%bab"}, "aabb"}});
    std::vector<std::string> answers = LuaAnswers(cases);
    ASSERT_EQ(answers.size(), cases.size()) << KV_LUA_PROGRAM " did not answer";
    // On "xaaaa" the group gives back characters from four to two, so that "%1" finds the other
    // two: characters 2 to 5.
    EXPECT_EQ(answers[0], "2 5");
    int disagreements = 0;
    int nonEmptyMatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& pattern = cases[i].first.ours;
        const std::string& text = cases[i].second;
        ASSERT_NE(answers[i], "error") << "Lua refused " << cases[i].first.lua;
        std::string ours = OurAnswer(pattern, text);
        int first = 0, last = 0;
        // "none" yields no numbers, and an empty match such as "1 0" has last below first, so
        // neither counts.
        if (std::sscanf(answers[i].c_str(), "%d %d", &first, &last) == 2 && last >= first)
            ++nonEmptyMatches;
        // Every disagreement is counted, but only the first ten are printed.
        if (ours != answers[i] && ++disagreements <= 10)
            ADD_FAILURE() << "pattern \"" << pattern << "\" (Lua \"" << cases[i].first.lua
                          << "\") text \"" << text << "\": ours " << ours << ", Lua " << answers[i];
    }
    EXPECT_EQ(disagreements, 0);
    // The generator must give both engines real work.
    EXPECT_GT(nonEmptyMatches, static_cast<int>(cases.size()) / 8);
    std::printf("%d of %zu cases matched something\n", nonEmptyMatches, cases.size());
}

} // namespace

#endif
