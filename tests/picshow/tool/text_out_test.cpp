// sdpic's text for the standard streams: numbers as the C library prints them, an error after the
// output before it, and a write that fails told once and not retried.
#include "picshow/tool/text_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using picshow::tool::TextOut;

std::string printed(const char* format, auto number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// The expected text comes from snprintf at run time, so the widths of these types need not be
// written out by hand. The extremes matter most: the lowest int64_t has no positive counterpart in
// its own type, so printing it by negating first would overflow.
TEST(TextOut, WritesNumbersAsPrintfDoes) {
  TextOut out;
  out << std::uint16_t{65535} << ' ' << -5 << ' ' << std::numeric_limits<std::int64_t>::min() << ' '
      << std::numeric_limits<std::size_t>::max() << ' ' << 0u << " x";
  EXPECT_EQ(out.text(), printed("%" PRIu16, std::uint16_t{65535}) + " -5 " +
                            printed("%" PRId64, std::numeric_limits<std::int64_t>::min()) + " " +
                            printed("%zu", std::numeric_limits<std::size_t>::max()) + " 0 x");
}

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    for (const int end : ends)
      if (end >= 0) close(end);
  }
  std::string read_all() {
    // read() returns 0 only once no write end is open, so without this close the loop would block
    // forever on an empty pipe. Setting the end to -1 keeps the destructor from closing it a
    // second time.
    close(ends[1]);
    ends[1] = -1;
    std::string text;
    char piece[256];
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;)
      text.append(piece, static_cast<std::size_t>(got));
    return text;
  }
};

TEST(TextOut, AnErrorLineGoesOutAtOnceAfterTheOutputBeforeIt) {
  Pipe both;
  {
    // The inner block ends both writers before read_all closes the descriptor they share. err is
    // declared last and so destroyed first, while the out it points to still exists.
    TextOut out(both.ends[1], TextOut::Flushing::when_asked);
    TextOut err(both.ends[1], TextOut::Flushing::every_line, &out);
    out << "report 1\n";
    // No newline yet, so this waits in err. "1\n" completes the line, and out's reports 1 and 2
    // must go ahead of it.
    err << "error ";
    out << "report 2\n";
    err << "1\n";
    out << "report 3\n";
  }
  EXPECT_EQ(both.read_all(), "report 1\nreport 2\nerror 1\nreport 3\n");
}

TEST(TextOut, AFailedWriteIsToldOnEveryFlushAndWhatFollowsIsDropped) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  TextOut out(full, TextOut::Flushing::when_asked);
  out << "text";
  EXPECT_EQ(out.flush(), ENOSPC);
  out << "more";
  EXPECT_EQ(out.flush(), ENOSPC);
  EXPECT_EQ(out.text(), "");
  // Nothing is left to write here, yet the error is still returned, so it is remembered from the
  // earlier failure.
  EXPECT_EQ(out.flush(), ENOSPC);
  close(full);
}

}  // namespace
