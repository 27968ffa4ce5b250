// The Windows backend, on user32 and gdi32 alone. A form keeps a client-sized
// DIB section that everything drawn goes into and that WM_PAINT copies back,
// so a covered window gets its picture back; buttons are plain BUTTON
// controls, and the message loops pass keys through IsDialogMessage so that
// Tab, Space and Enter work as in a dialog.
#include <windows.h>
// windows.h renames TextOut to TextOutW; our canvas has a TextOut of its own.
#undef TextOut

#include <mmsystem.h>

#include <algorithm>
#include <string>

#include "framework/bitmap_face.h"
#include "framework/forms.h"

namespace framework {

namespace {

constexpr wchar_t FormClassName[] = L"TumbrixForm";
// Above IDOK and IDCANCEL, which the dialog keys send as commands of their own.
constexpr int FirstButtonId = 100;

ATOM formClass = 0;

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw Exception(std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")");
}

// The program's fonts are raster fonts on Windows, drawn without smoothing;
// a system without "Terminal" (Debian's Wine has none) gets the framework's
// bitmap face for it instead, in TCanvas::TextOut.
HFONT CreateFontFor(const TFont& font) {
  return CreateFontW(-font.PixelHeight(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name).c_str());
}

// A 24-bit DIB header with rows top-down, the order TBitmap keeps them in.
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

}  // namespace

struct TButton::Impl {
  HWND hwnd = nullptr;  // a child of the form, destroyed with it
};

struct TForm::Impl {
  HWND hwnd = nullptr;
  HFONT controlFont = nullptr;  // the layout's font, for the buttons
  // The retained client picture: a DIB section selected into a memory DC.
  HDC surfaceDC = nullptr;
  HBITMAP surface = nullptr;
  PixelRows surfaceRows;  // the DIB section's own pixels
  // What the memory DC came with, put back before it is deleted.
  HGDIOBJ initialBitmap = nullptr;
  HGDIOBJ initialFont = nullptr;
  // The canvas font, made again only when the canvas font changes.
  HFONT textFont = nullptr;
  std::string textFontName;
  int textFontSize = 0;
  // False when the system has no raster face of the canvas font's name.
  bool textFontIsRaster = false;
  // Reused by every Draw, which must not allocate.
  BITMAPINFO drawInfo = TopDownInfo(0, 0);
  // The control that gets the focus back when the window is activated.
  HWND focusOnActivate = nullptr;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  ~Impl() {
    if (hwnd != nullptr) {
      // Messages sent while the window goes must not reach the form being destroyed.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
    if (surfaceDC != nullptr) {
      if (initialBitmap != nullptr) SelectObject(surfaceDC, initialBitmap);
      if (initialFont != nullptr) SelectObject(surfaceDC, initialFont);
      DeleteDC(surfaceDC);
    }
    if (surface != nullptr) DeleteObject(surface);
    if (textFont != nullptr) DeleteObject(textFont);
    if (controlFont != nullptr) DeleteObject(controlFont);
  }

  void CreateSurface(int width, int height) {
    HDC screen = GetDC(nullptr);
    surfaceDC = CreateCompatibleDC(screen);
    const BITMAPINFO info = TopDownInfo(width, height);
    void* bits = nullptr;
    surface = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (surfaceDC == nullptr || surface == nullptr)
      ThrowLastError("Cannot create the window's picture");
    surfaceRows = {static_cast<std::uint8_t*>(bits), (width * 3 + 3) & ~3, width, height, 3};
    initialBitmap = SelectObject(surfaceDC, surface);
    SetBkMode(surfaceDC, TRANSPARENT);
  }

  void FillSurface(TColor color, int width, int height) {
    const RECT all{0, 0, width, height};
    SetDCBrushColor(surfaceDC, color);
    FillRect(surfaceDC, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }

  // Puts part of the retained picture on the screen now, not at the next paint.
  void ShowOnWindow(int x, int y, int width, int height) {
    if (hwnd == nullptr) return;
    HDC dc = GetDC(hwnd);
    BitBlt(dc, x, y, width, height, surfaceDC, x, y, SRCCOPY);
    ReleaseDC(hwnd, dc);
  }

  void SelectTextFont(const TFont& font) {
    if (textFont == nullptr || font.Name != textFontName || font.Size != textFontSize) {
      HFONT created = CreateFontFor(font);
      if (created == nullptr) ThrowLastError("Cannot create the font");
      HGDIOBJ previous = SelectObject(surfaceDC, created);
      if (initialFont == nullptr) initialFont = previous;
      if (textFont != nullptr) DeleteObject(textFont);
      textFont = created;
      textFontName = font.Name;
      textFontSize = font.Size;
      // The font mapper hands out a stand-in for a face it lacks.
      wchar_t face[LF_FACESIZE] = {};
      TEXTMETRICW metrics{};
      GetTextFaceW(surfaceDC, LF_FACESIZE, face);
      GetTextMetricsW(surfaceDC, &metrics);
      textFontIsRaster = lstrcmpiW(face, Widen(font.Name).c_str()) == 0 &&
                         (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) == 0;
    }
  }
};

namespace {

TApplication* ApplicationOf(const TForm& form) {
  return form.Owner() != nullptr ? form.Owner() : Application;
}

void ReportException(TForm& form, const std::exception& e) noexcept {
  try {
    if (TApplication* application = ApplicationOf(form)) application->HandleException(&form, e);
  } catch (...) {
    // Reporting failed too; the window procedure must still return normally.
  }
}

TButton* ButtonOf(TForm& form, HWND control) {
  if (control == nullptr) return nullptr;
  for (const auto& button : form.Buttons()) {
    if (button->impl().hwnd == control) return button.get();
  }
  return nullptr;
}

LRESULT HandleFormMessage(TForm& form, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm::Impl& impl = form.impl();
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      const RECT& r = paint.rcPaint;
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, impl.surfaceDC, r.left, r.top,
             SRCCOPY);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_COMMAND: {
      auto control = reinterpret_cast<HWND>(lParam);
      // Enter with no default button arrives as IDOK: it presses the focused button.
      if (control == nullptr && LOWORD(wParam) == IDOK) control = GetFocus();
      if (HIWORD(wParam) == BN_CLICKED) {
        if (TButton* button = ButtonOf(form, control)) button->Click();
      }
      return 0;
    }
    case WM_CLOSE:
      form.Close();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) impl.focusOnActivate = focus;
      } else {
        if (impl.focusOnActivate == nullptr) {
          impl.focusOnActivate = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        }
        SetFocus(impl.focusOnActivate != nullptr ? impl.focusOnActivate : hwnd);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // No exception may unwind through the window system's frames.
  try {
    return HandleFormMessage(*form, hwnd, message, wParam, lParam);
  } catch (const std::exception& e) {
    ReportException(*form, e);
  } catch (...) {
    ReportException(*form, Exception("An unknown error occurred."));
  }
  return 0;
}

void RegisterFormClass() {
  if (formClass != 0) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
  if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = FormClassName;
  formClass = RegisterClassExW(&windowClass);
  if (formClass == 0) ThrowLastError("Cannot register the window class");
}

bool IsForm(HWND hwnd) {
  return hwnd != nullptr && formClass != 0 &&
         static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM)) == formClass;
}

void Deliver(MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (IsForm(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

// ---------------------------------------------------------------------------

struct TApplication::Impl {
  bool timerPeriodSet = false;
};

TApplication::TApplication() : impl_(std::make_unique<Impl>()) { Application = this; }

TApplication::~TApplication() {
  DestroyForms();
  if (impl_->timerPeriodSet) timeEndPeriod(1);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  RegisterFormClass();
  // Sleep(5) should mean 5 ms, not a whole default timer tick.
  if (!impl_->timerPeriodSet) impl_->timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  MSG msg;
  while (!terminated_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) ThrowLastError("Cannot read the message queue");
    if (got == 0) {
      terminated_ = true;  // WM_QUIT
      break;
    }
    Deliver(msg);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      continue;
    }
    Deliver(msg);
  }
}

// No WM_QUIT: a loop checks the flag after every message, and a quit message
// left in the queue would end a later loop that a test starts after
// ResetTerminated.
void TApplication::Terminate() { terminated_ = true; }

void TApplication::ShowException(const std::exception& e) {
  TForm* main = MainForm();
  HWND owner = main != nullptr && main->Visible() ? main->impl().hwnd : nullptr;
  MessageBoxW(owner, Widen(e.what()).c_str(), L"Tumbrix", MB_OK | MB_ICONERROR);
}

void Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

// ---------------------------------------------------------------------------

TButton::TButton(TForm& form, const TButtonLayout& layout)
    : form_(form), layout_(layout), impl_(std::make_unique<Impl>()) {}

TButton::~TButton() = default;

void TButton::PostClick() { PostMessageW(impl_->hwnd, BM_CLICK, 0, 0); }

int TButton::CaptionTextWidth() const {
  const std::wstring caption = Widen(Caption());
  HDC dc = GetDC(impl_->hwnd);
  HGDIOBJ previous = SelectObject(dc, form_.impl().controlFont);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(impl_->hwnd, dc);
  return size.cx;
}

bool TButton::Focused() const { return impl_->hwnd != nullptr && GetFocus() == impl_->hwnd; }

void TButton::SetFocus() { ::SetFocus(impl_->hwnd); }

// ---------------------------------------------------------------------------

TForm::TForm(TApplication* owner, const TFormLayout& layout)
    : owner_(owner),
      layout_(layout),
      color_(layout.Color),
      canvas_(*this),
      impl_(std::make_unique<Impl>()) {
  RegisterFormClass();
  HINSTANCE instance = GetModuleHandleW(nullptr);

  impl_->controlFont = CreateFontFor(layout_.Font);
  if (impl_->controlFont == nullptr) ThrowLastError("Cannot create the window's font");
  impl_->CreateSurface(layout_.ClientWidth, layout_.ClientHeight);
  impl_->FillSurface(color_, layout_.ClientWidth, layout_.ClientHeight);

  // A single border and the system menu only: fixed size, no minimize or maximize box.
  constexpr DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT frame{0, 0, layout_.ClientWidth, layout_.ClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  impl_->hwnd = CreateWindowExW(0, FormClassName, Widen(layout_.Caption).c_str(), style,
                                layout_.Left, layout_.Top, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (impl_->hwnd == nullptr) ThrowLastError("Cannot create the window");

  for (const TButtonLayout& button : layout_.Buttons) {
    buttons_.push_back(std::unique_ptr<TButton>(new TButton(*this, button)));
  }
  // Tab follows the order the controls were created in.
  for (std::size_t i : ButtonsInTabOrder()) {
    TButton& button = *buttons_[i];
    HWND control = CreateWindowExW(
        0, L"BUTTON", Widen(button.Caption()).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button.Left(), button.Top(),
        button.Width(), button.Height(), impl_->hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstButtonId + static_cast<int>(i))),
        instance, nullptr);
    if (control == nullptr) ThrowLastError("Cannot create a button");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->controlFont), FALSE);
    button.impl().hwnd = control;
  }
}

TForm::~TForm() = default;

void TForm::SetColor(TColor color) {
  color_ = color;
  impl_->FillSurface(color, layout_.ClientWidth, layout_.ClientHeight);
  InvalidateRect(impl_->hwnd, nullptr, FALSE);
}

void TForm::Show() {
  ShowWindow(impl_->hwnd, SW_SHOWNORMAL);
  UpdateWindow(impl_->hwnd);
}

bool TForm::Visible() const { return IsWindowVisible(impl_->hwnd) != FALSE; }

void TForm::Close() {
  if (OnClose) OnClose(this);
  if (owner_ != nullptr && owner_->MainForm() == this) {
    // The window stays up until the loop that sees Terminated ends.
    owner_->Terminate();
  } else {
    ShowWindow(impl_->hwnd, SW_HIDE);
  }
}

void TForm::PostCloseBox() { PostMessageW(impl_->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

TBitmap TForm::ClientImage() {
  const int width = layout_.ClientWidth;
  const int height = layout_.ClientHeight;
  // What is on the screen must be up to date, buttons included.
  RedrawWindow(impl_->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetWidth(width);
  image.SetHeight(height);

  // Not clipped to the form's own pixels: the buttons are part of the image.
  HDC windowDC = GetDCEx(impl_->hwnd, nullptr, DCX_CACHE);
  HDC memoryDC = CreateCompatibleDC(windowDC);
  const BITMAPINFO info = TopDownInfo(width, height);
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (memoryDC != nullptr && copy != nullptr) {
    HGDIOBJ previous = SelectObject(memoryDC, copy);
    copied = BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY) != FALSE;
    GdiFlush();
    // The DIB's rows have TBitmap's layout: same order, same 4-byte pitch.
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; copied && y < height; ++y) {
      std::copy_n(rows + static_cast<std::size_t>(y) * image.Pitch(), image.Pitch(),
                  image.ScanLine(y));
    }
    SelectObject(memoryDC, previous);
  }
  if (copy != nullptr) DeleteObject(copy);
  if (memoryDC != nullptr) DeleteDC(memoryDC);
  ReleaseDC(impl_->hwnd, windowDC);
  if (!copied) ThrowLastError("Cannot read the window's picture");
  return image;
}

bool TForm::Resizable() const {
  return (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
}

bool TForm::HasMinimizeBox() const {
  return (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
}

bool TForm::HasMaximizeBox() const {
  return (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0;
}

// ---------------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  TForm::Impl& impl = form_.impl();
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  if (width > 0 && height > 0) {
    impl.drawInfo.bmiHeader.biWidth = width;
    impl.drawInfo.bmiHeader.biHeight = -height;
    // Straight from the bitmap's rows: they are already a top-down 24-bit DIB.
    SetDIBitsToDevice(impl.surfaceDC, x, y, width, height, 0, 0, 0, height, bitmap.ScanLine(0),
                      &impl.drawInfo, DIB_RGB_COLORS);
    impl.ShowOnWindow(x, y, width, height);
  }
  if (OnDraw) OnDraw(&form_);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  TForm::Impl& impl = form_.impl();
  impl.SelectTextFont(Font);
  // Without a raster "Terminal" (Wine has none) the framework's bitmap face stands in.
  if (!impl.textFontIsRaster) {
    if (const std::optional<BitmapFace> face = StandInFaceFor(Font)) {
      GdiFlush();  // GDI may still be writing the pixels
      face->Draw(impl.surfaceRows, x, y, text, Font.Color);
      impl.ShowOnWindow(x, y, face->TextWidth(text), face->TextHeight());
      return;
    }
  }
  SetTextColor(impl.surfaceDC, Font.Color);
  const std::wstring wide = Widen(text);
  const int length = static_cast<int>(wide.size());
  TextOutW(impl.surfaceDC, x, y, wide.c_str(), length);
  SIZE extent{};
  GetTextExtentPoint32W(impl.surfaceDC, wide.c_str(), length, &extent);
  impl.ShowOnWindow(x, y, extent.cx, extent.cy);
}

}  // namespace framework
