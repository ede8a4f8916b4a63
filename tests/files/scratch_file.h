#pragma once
// Files for the file tests: a fresh name in the system's temporary folder,
// removed again at the end of the test, and the data pattern the tests write
// and check.

#include "framework/files/file_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

class ScratchFile {
public:
    explicit ScratchFile(const char* stem) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                (std::string("kv_") + stem + "_" + std::to_string(random()) + ".bin");
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    TFileName Name() const { return NameOf(path_); }
    uint64_t Size() const { return std::filesystem::file_size(path_); }

    static TFileName NameOf(const std::filesystem::path& path) {
#if defined(_WIN32)
        return TFileName(TString<WideChar>(path.wstring().c_str()));
#else
        return TFileName(TString<WideChar>(path.u16string().c_str()));
#endif
    }

private:
    std::filesystem::path path_;
};

// The data the tests write: at each offset a byte of the 32-bit word
// (offset / 4) * 2654435761 + seed, little end first.
inline uint32_t PatternWord(uint64_t wordIndex, uint32_t seed) {
    return static_cast<uint32_t>(wordIndex * 2654435761u) + seed;
}

inline uint8_t PatternByte(uint64_t offset, uint32_t seed) {
    return static_cast<uint8_t>(PatternWord(offset >> 2, seed) >> (8 * (offset & 3)));
}

inline void FillPattern(uint8_t* data, uint32_t count, uint64_t offset, uint32_t seed) {
    uint32_t i = 0;
    for (; i < count && ((offset + i) & 3) != 0; ++i)
        data[i] = PatternByte(offset + i, seed);
    for (; i + 4 <= count; i += 4) {
        const uint32_t word = PatternWord((offset + i) >> 2, seed);
        std::memcpy(data + i, &word, 4);
    }
    for (; i < count; ++i)
        data[i] = PatternByte(offset + i, seed);
}

// The first offset in [offset, offset + count) whose byte differs from the
// pattern, or -1.
inline int64_t FirstPatternMismatch(const uint8_t* data, uint32_t count, uint64_t offset,
                                    uint32_t seed) {
    std::vector<uint8_t> expected(count);
    FillPattern(expected.data(), count, offset, seed);
    if (std::memcmp(expected.data(), data, count) == 0)
        return -1;
    for (uint32_t i = 0;; ++i)
        if (data[i] != expected[i])
            return static_cast<int64_t>(offset + i);
}

// Checks the file from `from` to its end against the pattern, a block at a
// time.
inline void ExpectFileHoldsPattern(const ScratchFile& scratch, uint64_t size, uint32_t seed,
                                   int64_t from = 0) {
    ASSERT_EQ(scratch.Size(), size);
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), platform::FileOpenMode::Read, 0));
    ASSERT_EQ(Seek(file, from), from);
    std::vector<uint8_t> block(4 * 1024 * 1024);
    void* data = block.data();
    for (uint64_t offset = static_cast<uint64_t>(from); offset < size;) {
        int32_t got = 0;
        ASSERT_TRUE(Read(file, &data, static_cast<int32_t>(block.size()), true, &got));
        ASSERT_GT(got, 0);
        ASSERT_EQ(FirstPatternMismatch(block.data(), static_cast<uint32_t>(got), offset, seed), -1);
        offset += static_cast<uint64_t>(got);
    }
}
