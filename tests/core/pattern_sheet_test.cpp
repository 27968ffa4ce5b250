/*
 * Checks the sheet that shows all 18 pattern rows at once, each as a band of one blank row and six
 * pattern rows, with a label. ShowSheet paints the core's frame bitmap and presents it, then sets
 * the font and writes the labels through the window, whose log these tests read.
 */
#include <gtest/gtest.h>

#include "support/scripted_window.h"

namespace tumbrix {
namespace {

using testing::Event;
using testing::OwnedCore;
using testing::P;
using testing::ScriptedWindow;
using testing::T;

// What a sheet row shows: band b's pattern under a blank separator.
std::string SheetRow(int r) {
  // Row 71 is in band 10 and shows T(0), while row 70 is that band's separator. Valid for r below
  // 126, where the 18 bands of 7 rows end.
  const int band = r / 7;
  if (r % 7 == 0) return P(0);
  return band < 10 ? P(band) : T(band - 10);
}

TEST(PatternSheet, BandsSeparatorsAndUntouchedBottomRows) {
  OwnedCore c;
  // Mark the rows the sheet must leave alone.
  CopyRow(*c.FrameBitmap, 126, c.Ptn[5]);
  CopyRow(*c.FrameBitmap, 127, c.TumbrixPtn[2]);
  ScriptedWindow w(c, {});
  ShowSheet(c.state, w);
  for (int r = 0; r < 126; ++r) EXPECT_EQ(c.NameOfRow(r), c.Canonical(SheetRow(r))) << "row " << r;
  EXPECT_EQ(c.NameOfRow(126), P(5));
  EXPECT_EQ(c.NameOfRow(127), c.Canonical(T(2)));
}

TEST(PatternSheet, AfterARunTheBottomRowsStillShowFrame511) {
  OwnedCore c;
  ScriptedWindow w(c, {});
  tumbrix::Run(c.state, w);
  ShowSheet(c.state, w);
  // Row 125 is the last of band 17; the two rows below keep frame 511, a full even row and a blank
  // odd one.
  EXPECT_EQ(c.NameOfRow(125), c.Canonical(T(7)));
  EXPECT_EQ(c.NameOfRow(126), P(9));
  EXPECT_EQ(c.NameOfRow(127), P(0));
}

TEST(PatternSheet, PresentsThenSetsTheFontThenWritesLabelsInOrder) {
  OwnedCore c;
  ScriptedWindow w(c, {});
  ShowSheet(c.state, w);
  ASSERT_EQ(w.log.size(), 1u + 3u + 18u);
  // Presented as the sheet, which the window shows until a run's next frame.
  EXPECT_EQ(w.sheetsPresented, 1);
  EXPECT_EQ(w.log[0].kind, Event::Present);
  // The hash logged at the present equals that of the bitmap after the labels, so the labels are
  // not drawn into the bitmap.
  EXPECT_EQ(w.log[0].value, testing::PictureHash(*c.FrameBitmap));
  EXPECT_EQ(w.log[1].kind, Event::FontColor);
  EXPECT_EQ(w.log[1].value, framework::clWhite);
  EXPECT_EQ(w.log[2].kind, Event::FontName);
  EXPECT_EQ(w.log[2].text, "Terminal");
  EXPECT_EQ(w.log[3].kind, Event::FontSize);
  EXPECT_EQ(w.log[3].value, 6u);
  for (int b = 0; b < 18; ++b) {
    const Event& label = w.log[4 + b];
    ASSERT_EQ(label.kind, Event::Text) << "band " << b;
    EXPECT_EQ(label.text, b < 10 ? P(b) : T(b - 10)) << "band " << b;
    EXPECT_EQ(label.at.x, b < 10 ? 235 : 200) << "band " << b;
    EXPECT_EQ(label.at.y, 15 + 7 * b) << "band " << b;
  }
  EXPECT_EQ(w.log[4].text, "Ptn[0]");
  EXPECT_EQ(w.log.back().text, "TumbrixPtn[7]");
  EXPECT_EQ(w.log.back().at.y, 134);
}

TEST(PatternSheet, TwiceGivesTheSamePictureAndLabels) {
  OwnedCore c;
  ScriptedWindow first(c, {});
  ShowSheet(c.state, first);
  ScriptedWindow second(c, {});
  ShowSheet(c.state, second);
  ASSERT_EQ(first.log.size(), second.log.size());
  for (std::size_t e = 0; e < first.log.size(); ++e) {
    EXPECT_EQ(first.log[e].value, second.log[e].value) << "event " << e;
    EXPECT_EQ(first.log[e].text, second.log[e].text) << "event " << e;
  }
}

}  // namespace
}  // namespace tumbrix
