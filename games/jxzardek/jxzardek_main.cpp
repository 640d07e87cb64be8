// jxzardek: the tile-world action and platform game. Run it in its data
// folder (build/data/jxzardek).
#include "games/jxzardek/zardek.h"

int main(int argc, char** argv) { return zardek::main(argc, argv); }
