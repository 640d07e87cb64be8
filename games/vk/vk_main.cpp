// vk: the fourth game. Run it in its data folder (build/data/vk).
#include "games/vk/vk.h"

int main(int argc, char** argv) { return vk::main(argc, argv); }
