/*
 * Copies a window's client area off the screen into an RGBA picture. It repaints the window, blits
 * the screen region at the client's screen origin into a 32-bit top-down DIB section, then turns
 * each BGRA pixel into RGBA with full alpha. Any failure before the DIB is made yields a picture
 * with no size and no pixels.
 */
#include "tests/platform/win32window/screen_capture.h"

namespace wintest {

iconpng::Picture CaptureClientArea(HWND window) {
    iconpng::Picture picture;
    RECT client{};
    POINT origin{0, 0};
    // A destroyed window or a failed query returns the empty picture before any device context is
    // taken.
    if (!IsWindow(window) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
        return picture;
    }
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A minimised or zero-size client area has nothing to copy; a client of 0 by 40, for example,
    // returns empty instead of asking for a zero-width bitmap.
    if (width <= 0 || height <= 0) {
        return picture;
    }
    // The window paints what it was last told before the screen is read.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without a DIB the picture stays empty, but both device contexts are still released below.
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, previous);
        // GDI may batch drawing; the flush makes sure the DIB's bits hold the blit before they are
        // read.
        GdiFlush();
        const auto* bgra = static_cast<const unsigned char*>(bits);
        picture.width = width;
        picture.height = height;
        picture.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(width) * height; ++pixel) {
            // Each DIB pixel is stored as bytes B, G, R and an unused byte, so bytes 10 20 30 00
            // become RGBA 30 20 10 FF.
            picture.rgba.push_back(bgra[pixel * 4 + 2]);
            picture.rgba.push_back(bgra[pixel * 4 + 1]);
            picture.rgba.push_back(bgra[pixel * 4 + 0]);
            picture.rgba.push_back(0xFF);
        }
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

}  // namespace wintest
