// fakeide: the fake IDE. Paints its screens, runs the menus, and a joke for every menu key that has one.
#pragma once

#include "pc/machine.h"

namespace fakeide {

// The program's entry: returns the exit code.
int run_fakeide(pc::Machine& machine);

}  // namespace fakeide
