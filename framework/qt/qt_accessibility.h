// A described region as assistive technology sees it: an image over the
// client area, named by what it shows. It draws none of its pixels, and every
// click goes through it to what is beneath.
#pragma once

#include <QWidget>

namespace framework::platform {

class DescribedRegion final : public QWidget {
 public:
  explicit DescribedRegion(QWidget& client);
};

// Has the toolkit's accessibility show described regions as images.
void InstallAccessibleRegions();

}  // namespace framework::platform
