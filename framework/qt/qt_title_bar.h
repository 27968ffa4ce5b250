// The title bar and border a window draws itself where the window system
// leaves them to the program. Qt 6.4 draws its own on Wayland, and that one
// always offers minimize and maximize: maximizing a fixed-size window there is
// a protocol error that ends the program on weston. Ours offers what the
// layout does: the system menu (the icon) and the close box. It is one widget
// the size of the window, lying beneath the client area: what shows of it is
// the bar above that area and the border round both, and the client area is
// a widget of its own that knows nothing of either.
#pragma once

#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>

namespace framework {

class TitleBar final : public QWidget {
 public:
  // Frames `client`, a child of `window` already at its size: `window` becomes
  // frameless, of a fixed size that holds the client area under the bar, with
  // the border round both, and `client` is moved into place. `closePressed`
  // answers the close box, the system menu's Close, Alt+F4 and a double click
  // on the icon. The bar is a child of `window`, which owns it.
  TitleBar(QWidget& window, QWidget& client, const QString& title, const QIcon& icon,
           std::function<void()> closePressed);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  static constexpr int kBorder = 1;
  static constexpr int kIconSize = 16;

  // In the window's coordinates, which are the bar's own.
  QRect Bar() const;
  QRect Icon() const;
  QRect CloseBox() const;
  int ClientTop() const { return kBorder + height_; }

  void SetCloseBox(bool hot, bool down);

  QString title_;
  QIcon icon_;
  QFont font_;
  int height_ = 0;
  std::function<void()> closePressed_;
  QMenu systemMenu_;
  bool closeHot_ = false;   // the pointer is over the close box
  bool closeDown_ = false;  // the close box is pressed
  bool watchingStates_ = false;
};

}  // namespace framework
