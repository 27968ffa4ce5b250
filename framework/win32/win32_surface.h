// A window's retained client picture: a 24-bit DIB section in the layout's
// logical pixels, rows top-down as TBitmap keeps them, selected into a memory
// DC that GDI draws text into. Every paint of the window copies it back, so a
// covered window gets its picture back; on a dense screen it is enlarged by
// nearest neighbour as it is put there, so every logical pixel stays one
// colour, a block of whole device pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/bitmap_face.h"
#include "framework/win32/win32_calls.h"

namespace framework::platform {

class Win32Surface {
 public:
  Win32Surface(int width, int height);
  ~Win32Surface();

  Win32Surface(const Win32Surface&) = delete;
  Win32Surface& operator=(const Win32Surface&) = delete;

  Surface Lock();
  // The font DrawText uses from now on, and whether the system has that face.
  SystemFace SetTextFont(const TFont& font);
  Rect DrawText(int x, int y, std::string_view text, TColor color);
  // Puts a rectangle of the picture on `dc` at the density of `scale`.
  void Put(HDC dc, Rect rect, DpiScale scale) const;

 private:
  void Create();
  void Release();

  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  // What the memory DC came with, put back before it is deleted.
  HGDIOBJ initialBitmap_ = nullptr;
  HGDIOBJ initialFont_ = nullptr;
  HFONT textFont_ = nullptr;
};

// A 24-bit device-independent bitmap's description, rows top to bottom.
BITMAPINFO TopDownInfo(int width, int height);

}  // namespace framework::platform
