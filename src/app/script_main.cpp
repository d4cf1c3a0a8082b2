#include <fstream>
#include <iostream>

#include "app/script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: seirei-script SCENARIO (or - for standard input)\n";
    return 2;
  }
  std::string name = argv[1];
  if (name == "-") return seirei::run_script(std::cin, "<stdin>", std::cout, std::cerr);
  std::ifstream in(name);
  if (!in) {
    std::cerr << name << ": cannot be opened\n";
    return 2;
  }
  return seirei::run_script(in, name, std::cout, std::cerr);
}
