#include "fakeide/shell/fakeide.h"

#include "main/launch.h"

int main() {
  return launch::launch("fakeide", fakeide::run_fakeide, host::HostKind::terminal);
}
