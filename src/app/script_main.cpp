/*
 * Turns the command line into one run of a scenario. After the informational options and the
 * argument check, main passes run_script an input stream, a name for it and the two output
 * streams, and returns its result as the exit status. A bad command line or a file that does not
 * open gives 2 as well.
 */
#include <fstream>
#include <iostream>
#include <string_view>

#include "app/script.h"

#ifndef SEIREI_VERSION
#define SEIREI_VERSION "0"
#endif

namespace {

constexpr std::string_view usage =
    "Usage: seirei-script SCENARIO\n"
    "       seirei-script -          (the scenario from standard input)\n"
    "Plays a scenario on the headless game and prints what happened.\n"
    "\n"
    "  --help           print this and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "The commands of a scenario: seirei-script(6).\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::cout << usage;
    return 0;
  }
  if (arg == "--version") {
    std::cout << "seirei-script " << SEIREI_VERSION << '\n';
    return 0;
  }
  // The size test lets a lone "-" through as standard input, while "-x" is refused as an unknown
  // option.
  if (argc != 2 || (arg.size() > 1 && arg.front() == '-')) {
    std::cerr << "seirei-script: "
              << (argc != 2 ? "one scenario expected" : "unknown option '" + std::string(arg) + "'")
              << "\n\n"
              << usage;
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
