#include "picshow/tool/sdpic.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  picshow::tool::Streams streams{std::cout, std::cerr};
  return picshow::tool::sdpic_main(arguments, streams);
}
