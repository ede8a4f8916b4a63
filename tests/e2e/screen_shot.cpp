// Saves what the screen shows around a window as a PNG file, once a window of
// the given class has appeared (within 20 s).
//
//   screen_shot OUT.png CLASS

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Polls for a window of the given class, grows its rectangle by a margin, clips it to the primary
// screen and copies that area from the screen itself, so whatever covers the window is saved too.
// The exit code is 2 for missing arguments and 1 when no window appears or saving fails.
constexpr int kMargin = 24;

// A PNG file needs a CRC-32 per chunk and a zlib stream; stored (not
// compressed) deflate blocks keep the writer small.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& file, const char* type,
              const std::vector<unsigned char>& data) {
    PutBigEndian(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    PutBigEndian(file, Crc32(&file[start], file.size() - start));
}

std::vector<unsigned char> StoredZlib(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t offset = 0;
    do {
        const size_t size = std::min<size_t>(raw.size() - offset, 65535);
        out.push_back(offset + size == raw.size() ? 1 : 0);
        const unsigned char length[4] = {
            static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(~size), static_cast<unsigned char>(~size >> 8)};
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + size);
        offset += size;
    } while (offset < raw.size());
    PutBigEndian(out, (b << 16) | a);
    return out;
}

// 24-bit bottom-up BGR rows (each padded to 4 bytes) as an RGB PNG file.
std::vector<unsigned char> Png(const std::vector<unsigned char>& pixels, int width, int height,
                               size_t rowBytes) {
    std::vector<unsigned char> raw;
    raw.reserve((width * 3 + 1) * static_cast<size_t>(height));
    for (int y = height - 1; y >= 0; --y) {
        raw.push_back(0); // no filter
        const unsigned char* row = &pixels[y * rowBytes];
        for (int x = 0; x < width; ++x)
            raw.insert(raw.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    std::vector<unsigned char> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    std::vector<unsigned char> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});
    return file;
}

bool SavePicture(const char* path, HDC screen, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const DWORD rowBytes = (width * 3 + 3) & ~3u;
    info.biSizeImage = rowBytes * height;
    std::vector<unsigned char> pixels(info.biSizeImage);
    GetDIBits(memory, picture, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(picture);
    DeleteDC(memory);

    const std::vector<unsigned char> file = Png(pixels, width, height, rowBytes);
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    std::fwrite(file.data(), 1, file.size(), out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    HWND window = nullptr;
    for (int waited = 0; !window && waited < 20000; waited += 20) {
        window = FindWindowA(argv[2], nullptr);
        if (!window)
            Sleep(20);
    }
    if (!window)
        return 1;
    Sleep(300); // let it paint
    RECT area;
    GetWindowRect(window, &area);
    InflateRect(&area, kMargin, kMargin);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&area, &area, &screen);
    HDC screenDc = GetDC(nullptr);
    const bool saved = SavePicture(argv[1], screenDc, area);
    ReleaseDC(nullptr, screenDc);
    return saved ? 0 : 1;
}
