#include "framework/qt/qt_title_bar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace framework {

TitleBar::TitleBar(QWidget& window, QWidget& client, const QString& title, const QIcon& icon,
                   std::function<void()> closePressed)
    : QWidget(&window),
      title_(title),
      icon_(icon),
      font_(QFontDatabase::systemFont(QFontDatabase::TitleFont)),
      closePressed_(std::move(closePressed)) {
  font_.setBold(true);
  height_ = std::max(kIconSize + 6, QFontMetrics(font_).height() + 8);
  window.setFixedSize(client.size() + QSize(2 * kBorder, 2 * kBorder + height_));
  setGeometry(QRect(QPoint(), window.size()));
  client.move(kBorder, ClientTop());
  stackUnder(&client);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // The window's activation colours the bar.
  window.installEventFilter(this);

  // The system menu, also where the window system would have had it.
  auto* close = new QAction(QStringLiteral("&Close"), this);
  close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  close->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(close, &QAction::triggered, this, [this] { closePressed_(); });
  addAction(close);
  systemMenu_.addAction(close);
}

QRect TitleBar::Bar() const { return {kBorder, kBorder, width() - 2 * kBorder, height_}; }

QRect TitleBar::Icon() const {
  return {kBorder + 4, kBorder + (height_ - kIconSize) / 2, kIconSize, kIconSize};
}

QRect TitleBar::CloseBox() const {
  const int side = height_ - 4;
  return {width() - kBorder - 2 - side, kBorder + 2, side, side};
}

void TitleBar::showEvent(QShowEvent* event) {
  QWindow* window = this->window()->windowHandle();
  if (window != nullptr && !watchingStates_) {
    window->installEventFilter(this);
    watchingStates_ = true;
  }
  QWidget::showEvent(event);
}

// The compositor may still maximize the window (weston does on its own
// key), and it then requires the window to take the size it names: one more
// picture at the fixed size is a protocol error that ends the program, and
// asking to be put back is not answered until a picture at that size came.
// The window declines by leaving the screen and coming back as it was; the
// compositor places it afresh. Full screen keeps the size: the compositor
// centres the window.
bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  QWidget* form = window();
  QWindow* window = form->windowHandle();
  if (event->type() == QEvent::WindowStateChange && watched == window &&
      window->windowStates().testFlag(Qt::WindowMaximized)) {
    QWidget* focus = form->focusWidget();
    form->hide();
    window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
    form->show();
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
  } else if (event->type() == QEvent::ActivationChange && watched == form) {
    update(Bar());
  }
  return QWidget::eventFilter(watched, event);
}

void TitleBar::paintEvent(QPaintEvent*) {
  const QPalette& palette = this->palette();
  const bool active = isActiveWindow();
  const QColor bar = active ? palette.color(QPalette::Active, QPalette::Highlight)
                            : palette.color(QPalette::Inactive, QPalette::Window).darker(115);
  const QColor text = active ? palette.color(QPalette::Active, QPalette::HighlightedText)
                             : palette.color(QPalette::Disabled, QPalette::WindowText);
  QPainter painter(this);
  painter.setPen(Qt::NoPen);
  // The border in the title bar's colour, as one frame around the client area.
  painter.fillRect(rect(), active ? bar.darker(130) : bar);
  const QRect barRect = Bar();
  painter.fillRect(barRect, bar);
  icon_.paint(&painter, Icon());

  const QRect close = CloseBox();
  QColor cross = text;
  if (closeHot_ || closeDown_) {
    painter.fillRect(close, closeDown_ ? QColor(0x94, 0x1e, 0x12) : QColor(0xc4, 0x2b, 0x1c));
    cross = Qt::white;
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(cross, 1.5));
  const QRectF x = QRectF(close).adjusted(close.width() * 0.3, close.height() * 0.3,
                                          -close.width() * 0.3, -close.height() * 0.3);
  painter.drawLine(x.topLeft(), x.bottomRight());
  painter.drawLine(x.topRight(), x.bottomLeft());
  painter.setRenderHint(QPainter::Antialiasing, false);

  painter.setFont(font_);
  painter.setPen(text);
  const QRect textRect(Icon().right() + 6, barRect.top(), close.left() - Icon().right() - 10,
                       barRect.height());
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font_).elidedText(title_, Qt::ElideRight, textRect.width()));
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  QWindow* window = this->window()->windowHandle();
  if (CloseBox().contains(at)) {
    SetCloseBox(true, true);
  } else if (Icon().contains(at)) {
    systemMenu_.popup(mapToGlobal(Icon().bottomLeft() + QPoint(0, 1)));
  } else if (at.y() < ClientTop() && window != nullptr) {
    // The window system moves the window while the button is held.
    window->startSystemMove();
  }
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const bool closing = closeDown_ && CloseBox().contains(event->position().toPoint());
  SetCloseBox(closeHot_, false);
  if (closing) closePressed_();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // As on Windows: a double click on the icon closes; on the rest of the
  // title bar it would maximize, which a fixed-size window does not.
  if (event->button() == Qt::LeftButton && Icon().contains(event->position().toPoint())) {
    systemMenu_.hide();
    closePressed_();
  }
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  SetCloseBox(CloseBox().contains(event->position().toPoint()), closeDown_);
  QWidget::mouseMoveEvent(event);
}

void TitleBar::leaveEvent(QEvent* event) {
  SetCloseBox(false, closeDown_);
  QWidget::leaveEvent(event);
}

void TitleBar::contextMenuEvent(QContextMenuEvent* event) {
  if (event->pos().y() < ClientTop()) systemMenu_.popup(event->globalPos());
}

void TitleBar::SetCloseBox(bool hot, bool down) {
  if (hot == closeHot_ && down == closeDown_) return;
  closeHot_ = hot;
  closeDown_ = down;
  update(CloseBox());
}

}  // namespace framework
