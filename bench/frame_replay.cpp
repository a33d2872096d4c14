// The least a program can do to show a frame: writes a file's bytes to standard output in one write,
// then stays until a signal ends it, as a full-screen program would. The yardstick of the first-frame
// comparison; it links nothing but the C library.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  static char bytes[1 << 20];
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) return 1;
  const ssize_t size = read(file, bytes, sizeof bytes);
  if (size <= 0 || write(STDOUT_FILENO, bytes, static_cast<size_t>(size)) != size) return 1;
  pause();
  return 0;
}
