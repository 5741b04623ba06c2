/*
 * Checks how a byte stream becomes lines: complete ones come back from feed, and an unfinished
 * tail waits for finish. The default mode trims spaces around a line; the other keeps them. Both
 * drop blank lines and carriage returns at the line end.
 */
#include "sidecar/line_framing.h"

#include <gtest/gtest.h>

using varnel::sidecar::LineFraming;

TEST(LineFraming, SplitsOnNewlineDroppingCarriageReturnsAndBlankLines) {
  LineFraming framing;
  auto lines = framing.feed("{\"a\":1}\r\n\n   \n  {\"b\":2}  \n");
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
  EXPECT_EQ(framing.finish(), "");
}

TEST(LineFraming, JoinsALineSplitAcrossChunksOfAnySize) {
  const std::string big(std::size_t{10} * 1024 * 1024, 'x');
  const std::string stream = "{\"k\":\"" + big + "\"}\nnext\n";
  LineFraming framing;
  std::vector<std::string> lines;
  // Ten megabytes in 64 KiB pieces makes one line span more than 160 feeds.
  for (std::size_t at = 0; at < stream.size(); at += 65536) {
    auto part = framing.feed(std::string_view(stream).substr(at, 65536));
    lines.insert(lines.end(), part.begin(), part.end());
  }
  ASSERT_EQ(lines.size(), 2u);
  // The 8 is the JSON around the big value: six characters before it and two after.
  EXPECT_EQ(lines[0].size(), big.size() + 8);
  EXPECT_EQ(lines[1], "next");
}

TEST(LineFraming, KeepsAnUnterminatedTailUntilTheStreamEnds) {
  LineFraming framing;
  EXPECT_TRUE(framing.feed("par").empty());
  EXPECT_TRUE(framing.feed("tial ").empty());
  EXPECT_EQ(framing.finish(), "partial");
}

TEST(LineFraming, KeepsTheSpacesOfStandardErrorLinesButNotTheirCarriageReturns) {
  LineFraming framing(LineFraming::Spaces::kKeep);
  auto lines = framing.feed("  warn: 慢\r\n\n \t \r\nno cr  \n  la");
  EXPECT_EQ(lines, (std::vector<std::string>{"  warn: 慢", "no cr  "}));
  EXPECT_TRUE(framing.feed("st\r").empty());
  // The tail joins "  la" and "st\r". Finishing also clears it, so the framing can be fed again.
  EXPECT_EQ(framing.finish(), "  last");
  EXPECT_TRUE(framing.feed("   ").empty());
  EXPECT_EQ(framing.finish(), "") << "a blank tail is no line";
}
