// jxmoltra: the tile-world space shooter. Run it in its data folder
// (build/data/jxmoltra).
#include "games/jxmoltra/moltra.h"

int main(int argc, char** argv) { return moltra::main(argc, argv); }
