#include "cli/Commands.h"

#include <iostream>

int RunInfo(const std::vector<std::string>&) {
  std::cerr << "pelorim-cli info: not available yet\n";
  return 2;
}
