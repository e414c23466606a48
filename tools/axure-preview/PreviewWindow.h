#pragma once

#include <string>

struct xcb_connection_t;

// A window on the X display named by DISPLAY, titled like Axure RP's main window ("Shop - Axure RP 9")
// and marked as this process's own (_NET_WM_PID), so that the owner of a preview port can be told by its
// window title. It stays open until destroyed.
class TPreviewWindow {
public:
    // Throws std::runtime_error when no X display can be opened.
    explicit TPreviewWindow(const std::string& title);
    ~TPreviewWindow();
    TPreviewWindow(const TPreviewWindow&) = delete;
    TPreviewWindow& operator=(const TPreviewWindow&) = delete;

private:
    xcb_connection_t* FConnection = nullptr;
};
