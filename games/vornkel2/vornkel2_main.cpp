// vornkel2: the main game. Run it in its data folder (build/data/vornkel2).
int main() { return 0; }
