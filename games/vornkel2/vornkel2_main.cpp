// vornkel2: the main game. Run it in its data folder (build/data/vornkel2).
#include "games/vornkel2/vornkel2.h"

int main(int argc, char** argv) { return vornkel2::main(argc, argv); }
