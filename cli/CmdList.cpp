#include "cli/Commands.h"

#include <iostream>

int RunList(const std::vector<std::string>&) {
  std::cerr << "pelorim-cli list: not available yet\n";
  return 2;
}
