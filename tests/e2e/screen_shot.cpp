// Saves what the screen shows around a window as a 24-bit BMP file, once a
// window of the given class has appeared (within 20 s).
//
//   screen_shot OUT.bmp CLASS

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Polls for a window of the given class, grows its rectangle by a margin, clips it to the primary
// screen and copies that area from the screen itself, so whatever covers the window is saved too.
// The exit code is 2 for missing arguments and 1 when no window appears or saving fails.
constexpr int kMargin = 24;

bool SaveBitmap(const char* path, HDC screen, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(memory, previous);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and takes 304.
    const DWORD rowBytes = (width * 3 + 3) & ~3u;
    info.biSizeImage = rowBytes * height;
    std::vector<unsigned char> pixels(info.biSizeImage);
    GetDIBits(memory, picture, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(picture);
    DeleteDC(memory);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // 24-bit pixels need no colour table, so they follow the two headers directly.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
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
    // A window at x = 10 would start at -14 with the margin; clipping brings that back to 0.
    IntersectRect(&area, &area, &screen);
    HDC screenDc = GetDC(nullptr);
    const bool saved = SaveBitmap(argv[1], screenDc, area);
    ReleaseDC(nullptr, screenDc);
    return saved ? 0 : 1;
}
