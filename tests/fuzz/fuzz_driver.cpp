// Standalone driver for the fuzz targets when libFuzzer is not linked: replays
// the files named on the command line (a folder: every file in it), or runs a bounded, reproducible
// campaign of random and mutated inputs (KV_FUZZ_RUNS, default 20000; seed
// KV_FUZZ_SEED). Every input lives in a heap block of exactly its size, so the
// address sanitizer sees any read past its end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunOne(const std::vector<uint8_t>& input) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() ? input.size() : 1]);
    if (!input.empty())
        std::memcpy(exact.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
}

void ReplayFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    RunOne(std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {}));
}

void Replay(const std::filesystem::path& path) {
    if (!std::filesystem::is_directory(path))
        return ReplayFile(path);
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
            ReplayFile(entry.path());
}

unsigned long EnvNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtoul(text, nullptr, 10) : fallback;
}

// Inputs drawn from a small alphabet of "interesting" bytes find structure
// (separators, escapes, multi-byte lead bytes) far more often than uniform bytes.
uint8_t RandomByte(std::mt19937& random) {
    static const uint8_t kInteresting[] = {0,    '|',  ' ',  '\t', '\\', '/',  ':',  '.',  '{',
                                           '}',  '[',  ']',  '(',  ')',  '*',  '+',  '?',  '%',
                                           'a',  'b',  '0',  'x',  0x7F, 0x80, 0xBF, 0xC0, 0xC2,
                                           0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    if (random() % 2)
        return kInteresting[random() % sizeof kInteresting];
    return static_cast<uint8_t>(random());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            Replay(argv[i]);
        return 0;
    }
    unsigned long runs = EnvNumber("KV_FUZZ_RUNS", 20000);
    std::mt19937 random(static_cast<uint32_t>(EnvNumber("KV_FUZZ_SEED", 1)));
    std::vector<uint8_t> previous;
    for (unsigned long run = 0; run < runs; ++run) {
        std::vector<uint8_t> input;
        if (!previous.empty() && random() % 2) {
            input = previous;
            for (unsigned edits = 1 + random() % 4; edits > 0; --edits) {
                size_t at = random() % (input.size() + 1);
                switch (random() % 3) {
                case 0:
                    input.insert(input.begin() + at, RandomByte(random));
                    break;
                case 1:
                    if (at < input.size())
                        input.erase(input.begin() + at);
                    break;
                default:
                    if (at < input.size())
                        input[at] = RandomByte(random);
                    break;
                }
            }
        } else {
            size_t size = random() % (random() % 8 == 0 ? 4096 : 64);
            for (size_t i = 0; i < size; ++i)
                input.push_back(RandomByte(random));
        }
        RunOne(input);
        previous = std::move(input);
    }
    std::printf("%lu inputs run\n", runs);
    return 0;
}
