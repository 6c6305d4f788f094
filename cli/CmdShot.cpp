#include "cli/Commands.h"

#include <iostream>

int RunShot(const std::vector<std::string>&) {
  std::cerr << "pelorim-cli shot: not available yet\n";
  return 2;
}
