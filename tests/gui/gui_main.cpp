// The GUI tests share one application object, connected to the window system
// only when tests run (listing them needs no display).
#include <gtest/gtest.h>

#include "framework/forms.h"

namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_.Initialize(); }

 private:
  framework::TApplication application_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
  return RUN_ALL_TESTS();
}
