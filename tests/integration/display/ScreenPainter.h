#pragma once
#include <cstdint>
#include <string>

namespace vantrel::test {

// Draws on an X server: a borderless window of its own (no window manager touches it) that
// covers a rectangle of the screen and is filled with coloured rectangles.
class ScreenPainter {
public:
    ScreenPainter(const std::string& display, int x, int y, int width, int height);
    ~ScreenPainter();
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;

    bool Ready() const { return window_ != 0; }
    // Window coordinates; the colour as 0xRRGGBB. Waits until the server has drawn it.
    void Fill(int x, int y, int width, int height, std::uint32_t rgb);
    // Turns the screen's output off and gives the screen a new size: a mode change as a
    // resolution switch makes it. Restore() gives back the first size and mode.
    bool ResizeScreen(int width, int height);
    bool RestoreScreen();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    unsigned long mode_ = 0;
    int width_ = 0, height_ = 0;
};

// True once a window manager announced itself on the display (_NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns(const std::string& display);
// True once the window manager has taken the window over: the window is in its
// _NET_CLIENT_LIST, reparented into its frame, the frame is announced (_NET_FRAME_EXTENTS) and
// the window is shown.
bool WindowManaged(const std::string& display, unsigned long window);

// A decoded JPEG picture, 3 bytes per pixel (red, green, blue).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::string rgb;
    // Colour at a point as 0xRRGGBB.
    std::uint32_t At(int x, int y) const;
};
bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& out);
// Every channel within tolerance.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 28);

} // namespace vantrel::test
