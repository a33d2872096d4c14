// The least a program pays to draw at a steady rate on a terminal: it sleeps in ppoll on its input
// until the next deadline (18.2 a second, the timer's rate, unless given), writes a frame of as many
// bytes as a cockroach's step takes (60 unless given) and does nothing else. The yardstick of roaches'
// processor time while it walks; it links nothing but the C library, and ends on any input.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
  const double rate = argc > 1 ? std::atof(argv[1]) : 1193182.0 / 65536;
  const long bytes = argc > 2 ? std::atol(argv[2]) : 60;
  if (!(rate >= 1 && rate <= 1000) || bytes < 8 || bytes > 4096) return 2;
  const long period_ns = static_cast<long>(1e9 / rate);
  // A cursor move to a place that changes each frame, and text after it, as a frame of cells is.
  static char frame[4096];
  std::memset(frame, '#', sizeof frame);
  std::memcpy(frame, "\x1b[10;1H", 7);
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  for (int step = 0;; ++step) {
    due.tv_nsec += period_ns;
    if (due.tv_nsec >= 1'000'000'000) {
      due.tv_nsec -= 1'000'000'000;
      ++due.tv_sec;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long left_ns = (due.tv_sec - now.tv_sec) * 1'000'000'000 + (due.tv_nsec - now.tv_nsec);
    if (left_ns < 0) left_ns = 0;
    const timespec timeout{left_ns / 1'000'000'000, left_ns % 1'000'000'000};
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, &timeout, nullptr) > 0) return 0;
    frame[5] = static_cast<char>('1' + step % 9);  // the column: 1 ... 9
    if (write(STDOUT_FILENO, frame, static_cast<std::size_t>(bytes)) < 0) return 1;
  }
}
