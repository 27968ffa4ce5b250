/*
 * A factory registered with QAccessible gives each DescribedRegion a Graphic interface; the
 * region, a child of the client widget, takes neither mouse nor focus.
 */
#include "framework/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace framework::platform {

DescribedRegion::DescribedRegion(QWidget& client) : QWidget(&client) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

namespace {

QAccessibleInterface* AccessibleRegion(const QString&, QObject* object) {
  // Null for other objects lets Qt try its other factories.
  auto* region = dynamic_cast<DescribedRegion*>(object);
  return region != nullptr ? new QAccessibleWidget(region, QAccessible::Graphic) : nullptr;
}

}  // namespace

void InstallAccessibleRegions() { QAccessible::installFactory(AccessibleRegion); }

}  // namespace framework::platform
