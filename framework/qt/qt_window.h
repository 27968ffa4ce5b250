// A window on Qt 6 Widgets. It draws from a retained client surface that
// every repaint shows, so what the program drew outside paint handling
// survives the window being covered; the surface reaches the screen by the
// best way the window system offers (qt_presenter.h). On Wayland the window
// draws its own title bar (qt_title_bar.h).
#pragma once

#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "framework/platform.h"
#include "framework/qt/qt_accessibility.h"
#include "framework/qt/qt_presenter.h"

namespace framework::platform {

// The client area, shown from the window's surface; its coordinates are the
// surface's. Where the window draws its own title bar, the bar puts the area
// in its place and lies beneath it (qt_title_bar.h).
class ClientArea final : public QWidget {
 public:
  ClientArea(const QImage& surface, QWidget& window);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& surface_;
};

// The top-level widget. Whichever way it is hidden or destroyed, it first
// waits for the answer to its last frame (wayland_frame_sync.h).
class FormWindow final : public QWidget {
 public:
  explicit FormWindow(WindowEvents& events) : events_(events) {}
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowEvents& events_;
};

class QtWindow final : public Window {
 public:
  explicit QtWindow(const WindowDesign& design);
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  void Show() override { window_.show(); }
  void Hide() override;
  bool Visible() const override { return window_.isVisible(); }
  void FocusButton(std::size_t button) override { buttons_[button]->setFocus(Qt::TabFocusReason); }
  Surface LockSurface() override;
  void PutOnScreen(Rect rect) override { Put(rect, false); }
  void PutPicture(Rect rect) override { Put(rect, true); }
  void Repaint() override { client_->update(); }
  SystemFace SetTextFont(const TFont& font) override;
  Rect DrawText(int x, int y, std::string_view text, TColor color) override;
  void DescribeRegion(Rect region, std::string_view text) override;

 private:
  void Put(Rect rect, bool picture);

  // Declared before the window, whose client area paints from it.
  QImage surface_;
  FormWindow window_;
  ClientArea* client_;                 // a child of the window
  std::vector<QPushButton*> buttons_;  // children of the client area
  DescribedRegion* region_ = nullptr;  // a child of the client area, once described
  QFont textFont_;
  BackingStorePresenter store_;
  // The better way, once the window has been on screen; declared after the
  // window, whose surface it may be placed on: it goes first.
  std::unique_ptr<Presenter> better_;
  bool betterSought_ = false;
};

}  // namespace framework::platform
