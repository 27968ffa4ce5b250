/*
 * Converts UTF-8 text, fonts and logical rectangles for Windows calls, and throws its last error.
 */
#include "framework/win32/win32_calls.h"

#include "framework/exception.h"

namespace framework::platform {

std::wstring Widen(std::string_view text) {
  // MultiByteToWideChar fails on a length of zero.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With an explicit size no terminator is counted: the three bytes of "€" give length 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Call straight after the failure, before another Windows call replaces the error code.
void ThrowLastError(const char* what) {
  throw Exception(std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")");
}

HFONT CreateFontFor(const TFont& font, DpiScale scale) {
  // Negative asks for character height, not cell height: 12 pixels at 144 dpi give -18.
  return CreateFontW(-scale.ToDevice(font.PixelHeight()), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name).c_str());
}

void PlaceChild(HWND child, Rect place, DpiScale scale, bool repaint) {
  const Rect device = scale.ToDevice(place);
  MoveWindow(child, device.left, device.top, device.width, device.height, repaint ? TRUE : FALSE);
}

}  // namespace framework::platform
