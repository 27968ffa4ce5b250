#include "framework/win32/win32_surface.h"

#include <string>

namespace framework::platform {

Win32Surface::Win32Surface(int width, int height) : width_(width), height_(height) {
  try {
    Create();
  } catch (...) {
    Release();
    throw;
  }
}

void Win32Surface::Create() {
  HDC screen = GetDC(nullptr);
  dc_ = CreateCompatibleDC(screen);
  const BITMAPINFO info = TopDownInfo(width_, height_);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (dc_ == nullptr || bitmap_ == nullptr) ThrowLastError("Cannot create the window's picture");
  bits_ = static_cast<std::uint8_t*>(bits);
  initialBitmap_ = SelectObject(dc_, bitmap_);
  SetBkMode(dc_, TRANSPARENT);
}

Win32Surface::~Win32Surface() { Release(); }

void Win32Surface::Release() {
  if (dc_ != nullptr) {
    if (initialBitmap_ != nullptr) SelectObject(dc_, initialBitmap_);
    if (initialFont_ != nullptr) SelectObject(dc_, initialFont_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (textFont_ != nullptr) DeleteObject(textFont_);
}

Surface Win32Surface::Lock() {
  // GDI may still be drawing into the section.
  GdiFlush();
  const std::size_t pitch = (3 * static_cast<std::size_t>(width_) + 3) & ~std::size_t{3};
  return {bits_, pitch, PixelLayout::Bgr24, width_, height_};
}

SystemFace Win32Surface::SetTextFont(const TFont& font) {
  HFONT created = CreateFontFor(font);
  if (created == nullptr) ThrowLastError("Cannot create the font");
  HGDIOBJ previous = SelectObject(dc_, created);
  if (initialFont_ == nullptr) initialFont_ = previous;
  if (textFont_ != nullptr) DeleteObject(textFont_);
  textFont_ = created;
  // The font mapper hands out a stand-in for a face it lacks.
  wchar_t face[LF_FACESIZE] = {};
  TEXTMETRICW metrics{};
  GetTextFaceW(dc_, LF_FACESIZE, face);
  GetTextMetricsW(dc_, &metrics);
  const bool exact = lstrcmpiW(face, Widen(font.Name).c_str()) == 0 &&
                     (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) == 0;
  return exact ? SystemFace::Exact : SystemFace::Substitute;
}

Rect Win32Surface::DrawText(int x, int y, std::string_view text, TColor color) {
  SetTextColor(dc_, color);
  const std::wstring wide = Widen(text);
  const int length = static_cast<int>(wide.size());
  TextOutW(dc_, x, y, wide.c_str(), length);
  SIZE extent{};
  GetTextExtentPoint32W(dc_, wide.c_str(), length, &extent);
  return {x, y, extent.cx, extent.cy};
}

// Where a logical pixel is not a whole number of device pixels, the rectangle
// is widened to the cells where both grids meet, so that every put maps each
// device pixel to the same logical pixel as a whole repaint.
void Win32Surface::Put(HDC dc, Rect rect, DpiScale scale) const {
  const Rect source = scale.WidenedToCells(rect, width_, height_);
  const Rect target = scale.ToDevice(source);
  // Never a blend of neighbouring pixels.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, target.width, target.height, dc_, source.left, source.top,
             source.width, source.height, SRCCOPY);
}

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace framework::platform
