// tessera-expand: prints a Rust file with the tessera macros expanded.
#include <iostream>
#include <string>
#include <vector>

#include "adapters/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tessera::cli::run_cli(args, std::cin, std::cout, std::cerr);
}
