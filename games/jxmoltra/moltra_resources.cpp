// The program's resources (the frame's window menu and strings) and its main.
#include "games/jxmoltra/moltra.h"

namespace moltra {

void install_resources() { jxframe::install_resources(game().frame.resource); }

int main(int argc, char** argv) {
  install_resources();
  return twshell::program_main(game(), argc, argv);
}

}  // namespace moltra
