// Faults: memory running out while the window builds its pattern bank, and an
// exception escaping a frame in the middle of a run.
#include <new>
#include <stdexcept>

#include "app/entry.h"
#include "main_window_fixture.h"
#include "support/alloc_count/alloc_counter.h"

namespace tumbrix::testing {
namespace {

using framework::Application;

// The bank's own allocations, told apart by kind and size: 768-byte row
// patterns and the 128-byte RowMap by new[], the picture's pixels by new.
struct BankAllocation {
  const char* what;
  bool array;
  std::size_t size;
  std::size_t count;  // made by one construction of the window
};

const BankAllocation kBank[] = {
    {"a row pattern", true, RowBytes, 18},
    {"RowMap", true, RowMapSize, 1},
    {"the picture's pixels", false, RowBytes* PictureHeight, 1},
};

// The process entry on the tests' application, with what it reports caught.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolkit fills its caches while it makes the first window of a
    // process; after that the only allocations of these kinds and sizes a
    // window makes are its bank's.
    { TForm1 warmUp(Application); }
    Application->DestroyForms();
    Application->OnException = [this](framework::TObject*, const std::exception& e) {
      reported.push_back(e.what());
    };
  }
  void TearDown() override {
    Application->DestroyForms();
    Application->OnException = nullptr;
  }

  // Runs the entry to its end; the loop ends at once, as after an early EXIT.
  int RunEntry() {
    Application->Terminate();
    ::testing::internal::CaptureStderr();
    const int status = TumbrixMain(*Application);
    stderrText = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::vector<std::string> reported;
  std::string stderrText;
};

bool BankIsEmpty() {
  const CoreState& s = TumbrixState();
  bool empty = s.FrameBitmap == nullptr && s.RowMap == nullptr;
  for (auto* row : s.Ptn) empty = empty && row == nullptr;
  for (auto* row : s.TumbrixPtn) empty = empty && row == nullptr;
  return empty;
}

TEST_F(EntryTest, TheFaultsAimAtTheBanksOwnAllocations) {
  for (const BankAllocation& a : kBank) {
    std::size_t seen = 0;
    {
      FailingAllocation count(a.array, a.size, 0);
      TForm1 form(Application);
      seen = count.Seen();
    }
    EXPECT_EQ(seen, a.count) << a.what;
  }
}

// Each allocation the bank makes fails in turn.
TEST_F(EntryTest, ABankThatCannotBeBuiltIsReportedAndTheExitStatusIsOne) {
  for (const BankAllocation& a : kBank) {
    for (std::size_t nth = 1; nth <= a.count; ++nth) {
      reported.clear();
      int status = -1;
      bool fired = false;
      {
        FailingAllocation fault(a.array, a.size, nth);
        status = RunEntry();
        fired = fault.Fired();
      }
      const std::string where = std::string(a.what) + " #" + std::to_string(nth);
      ASSERT_TRUE(fired) << where;
      EXPECT_EQ(status, 1) << where;
      EXPECT_EQ(reported, std::vector<std::string>{std::bad_alloc().what()}) << where;
      EXPECT_EQ(stderrText, "tumbrix: " + std::string(std::bad_alloc().what()) + "\n") << where;
      EXPECT_EQ(Form1, nullptr) << where;
      EXPECT_EQ(Application->MainForm(), nullptr) << where;
      EXPECT_TRUE(BankIsEmpty()) << where << ": a half-built bank was kept";
    }
  }
  // With memory back, the program starts and ends cleanly.
  reported.clear();
  EXPECT_EQ(RunEntry(), 0);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(stderrText, "");
  EXPECT_TRUE(BankIsEmpty());
}

TEST_F(MainWindowTest, AFrameThatThrowsEndsTheRunAndStartPlaysAWholeRunAgain) {
  constexpr int kFailing = 40;
  AtDraw(kFailing, [] { throw std::runtime_error("frame failed"); });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return !reported.empty(); }));
  EXPECT_EQ(reported, std::vector<std::string>{"frame failed"});
  EXPECT_FALSE(TumbrixState().Running);
  EXPECT_EQ(draws, kFailing + 1);

  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == kFailing + 1 + FramesPerRun; }));
  Application->ProcessMessages();
  EXPECT_FALSE(TumbrixState().Running);
  EXPECT_EQ(draws, kFailing + 1 + FramesPerRun);
  for (int i = 0; i < FramesPerRun; ++i)
    ASSERT_EQ(drawnHashes[kFailing + 1 + i], Reference().Hash(i)) << "second run, frame " << i;
  EXPECT_TRUE(PictureShows(TestProbe::ClientImage(*Form1), Reference().Frame(511), 0, 127));
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace tumbrix::testing
