/*
 * Makes the complete data set of a wave shooter from code: texts, levels, tunes, sound effects, a
 * recorded demo, pictures and the one world definition with its map. The small helpers at the top
 * each draw a picture or synthesise a sound, moltra_level gathers the pictures with the
 * definitions that name them, and moltra_set turns everything into pairs of path and bytes.
 * Nothing is written to disk here. The content is linked by names and numbers, such as sprite
 * numbers, bitmap paths and message positions, so a change to one of them has to be made wherever
 * it is used.
 */
#include "tools/mkdata/mk_moltra.h"

#include <cmath>
#include <cstdint>

#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_wav.h"

namespace mk {

namespace {

// The game messages by number (from 1), as the screens use them.
const std::vector<std::string> kMessages[ZARDEK_LANGUAGES] = {
    {"START GAME", "END GAME", "OPTIONS", "HIGH SCORES", "HELP", "CONTINUE", "QUIT", "DO YOU REALLY",
     "WANT TO LEAVE", "JXMOLTRA?", "YES", "NO", "DO YOU REALLY", "WANT TO END", "THIS GAME?", "YES", "NO",
     "HIGH SCORES", "PAUSED", "DEMO", "PRESS A KEY TO PLAY", "GAME OVER", "LEVEL", "SOUND AND DISPLAY",
     "MUSIC ----------", "MUSIC SILENT", "EFFECTS ----------", "EFFECTS SILENT", "PLAY IN A WINDOW",
     "PLAY FULLSCREEN", "HIGH RESOLUTION", "LOW RESOLUTION", "BACK", "END", "", "", "FLOOR: FULL",
     "FLOOR: EDGES", "FLOOR: NEAR ROW", "STARS ON", "STARS OFF", "EXTRA LIFE!", "LOOP", "PLEASE WAIT",
     "NO SOUND EFFECTS", "EFFECTS OFF", "NO MUSIC", "MUSIC OFF", "SOME ESCAPED", "BONUS POINTS",
     "BONUS STAGE", "ALL DESTROYED!", "WAVE DESTROYED!"},
    {"EMPEZAR PARTIDA", "TERMINAR PARTIDA", "OPCIONES", "RECORDS", "AYUDA", "CONTINUAR", "SALIR",
     "DE VERDAD QUIERES", "SALIR DE", "JXMOLTRA?", "SI", "NO", "DE VERDAD QUIERES", "TERMINAR", "LA PARTIDA?",
     "SI", "NO", "RECORDS", "PAUSA", "DEMOSTRACION", "PULSA UNA TECLA", "FIN DE LA PARTIDA", "NIVEL",
     "SONIDO Y PANTALLA", "MUSICA ----------", "MUSICA MUDA", "EFECTOS ----------", "EFECTOS MUDOS",
     "JUGAR EN VENTANA", "PANTALLA COMPLETA", "ALTA RESOLUCION", "BAJA RESOLUCION", "VOLVER", "FIN", "", "",
     "SUELO: ENTERO", "SUELO: BORDES", "SUELO: FILA CERCANA", "ESTRELLAS SI", "ESTRELLAS NO", "VIDA EXTRA!",
     "VUELTA", "ESPERA UN MOMENTO", "SIN EFECTOS", "EFECTOS APAGADOS", "SIN MUSICA", "MUSICA APAGADA",
     "ALGUNOS ESCAPARON", "PUNTOS EXTRA", "FASE DE BONUS", "TODOS DESTRUIDOS!", "OLEADA DESTRUIDA!"},
};

// Indexed by language like the messages, though the lines are only shown in order; an empty string
// makes a blank line.
const std::vector<std::string> kCredits[ZARDEK_LANGUAGES] = {
    {"JXMOLTRA", "", "A TILE WORLD SHOOTER", "", "PROGRAMMING", "THE JX TEAM", "", "WAVES AND PICTURES",
     "MADE BY CODE", "", "THANK YOU", "FOR PLAYING"},
    {"JXMOLTRA", "", "UN MATAMARCIANOS", "", "PROGRAMACION", "EL EQUIPO JX", "", "OLEADAS Y DIBUJOS",
     "HECHOS CON CODIGO", "", "GRACIAS", "POR JUGAR"},
};

// The 30 effects in slot order, each a sweep from one pitch to another.
const struct {
  // Becomes the file name too: "weapon1" is stored as snd\weapon1.wav.
  const char* name;
  // Equal pitches give a steady tone, as in "menenter" at 880 Hz; a higher second pitch makes the
  // sound rise.
  int from_hz, to_hz, ms;
} kEffects[] = {
    {"weapon1", 900, 400, 90},   {"weapon2", 1100, 500, 90},  {"weapon3", 300, 200, 60},   {"weapon4", 800, 300, 110},
    {"weapon5", 200, 80, 200},   {"winlevel", 330, 990, 500}, {"esckey", 660, 330, 80},    {"menenter", 880, 880, 60},
    {"menchang", 440, 440, 40},  {"gameover", 440, 110, 600}, {"hsletter", 990, 990, 40},  {"hsname", 550, 1100, 120},
    {"eneexplo", 180, 60, 250},  {"bulexplo", 240, 90, 150},  {"plaexplo", 150, 40, 500},  {"newweapo", 500, 1500, 200},
    {"enemyfal", 700, 100, 400}, {"extralif", 440, 1320, 300}, {"jump", 300, 900, 150},    {"bonuslet", 1200, 1200, 30},
    {"bonussco", 600, 1800, 300}, {"enemywav", 250, 350, 200}, {"trycaptu", 400, 200, 300}, {"caplayer", 200, 800, 400},
    {"joinfigh", 500, 1000, 300}, {"destfigh", 800, 100, 400}, {"cheatcod", 300, 1500, 250}, {"enemyhit", 1500, 1000, 50},
    {"bonuslev", 400, 1200, 400}, {"wavedest", 900, 300, 350},
};

// The letters that enter, and the colour of each.
const struct {
  // The level blocks use the same letters in their formation rows and waves, so a new letter there
  // needs an entry here to get its sprite.
  char letter;
  // The base palette index; ship_picture adds 5 to it for the nose, so the index five above must
  // suit the ship as well.
  uint8_t color;
} kEnemies[] = {{'A', 48 + 10}, {'B', 96 + 10}, {'D', 16 + 10}, {'F', 128 + 10}, {'G', 224 + 10}};

// Shared by the definition and the map in moltra_level, so that both give the same columns, rows
// and cell size. The frame counts also set the angle step between turning pictures.
constexpr int kCell = 3, kColumns = 64, kRows = 40, kHeadingFrames = 16, kShipFrames = 17;

// A ship seen from above, its nose toward angle a (radians): a triangle of
// the colour with a lighter nose.
Picture ship_picture(uint8_t color, double a, int size) {
  return picture_fn(size, size, [=](int x, int y) -> uint8_t {
    // Picture rows run downward, so dy is turned round to make angles grow anticlockwise: angle 0
    // points right and pi / 2 points up.
    const double c = (size - 1) / 2.0, dx = x - c, dy = c - y;
    // Rotates the pixel into the ship's own axes: along runs from tail to nose, across from side
    // to side.
    const double along = dx * cos(a) + dy * sin(a), across = -dx * sin(a) + dy * cos(a);
    const double half = c * 0.8;
    if (along < -half || along > half) return 0;
    // The half-width shrinks to nothing at the nose. For size 16, c is 7.5 and half is 6, so it
    // falls from 6.6 at the tail to 0 at the tip, and the lighter colour starts where along passes
    // 2.4.
    const double width = (half - along) * 0.55;
    if (std::fabs(across) > width) return 0;
    return uint8_t(along > half * 0.4 ? color + 5 : color);
  });
}

Picture disc(int size, uint8_t color) {
  return picture_fn(size, size, [=](int x, int y) -> uint8_t {
    const int c = size / 2, dx = x - c, dy = y - c;
    // The colour index rises by 0 to 3 from the centre to the rim. The + 1 keeps the rim itself
    // from reaching 4: for size 16 the farthest pixel gives 64 * 4 / 65 = 3.
    return dx * dx + dy * dy <= c * c ? uint8_t(color + (dx * dx + dy * dy) * 4 / (c * c + 1)) : 0;
  });
}

Picture bar(int width, int height, uint8_t color) {
  return picture_fn(width, height, [=](int x, int) { return uint8_t(color + x % 3); });
}

// Weapon w's icon (sprite 70 + 2w, a framed square) and its pickup (71 + 2w,
// a disc), each with w + 1 bars.
Picture weapon_icon(int sprite) {
  // Even sprites are icons and odd ones pickups of the same weapon: 74 and 75 both give w = 2.
  const int w = (sprite - 70) / 2;
  const bool pickup = sprite % 2 == 1;
  return picture_fn(16, 16, [=](int x, int y) -> uint8_t {
    const int dx = x - 8, dy = y - 8;
    const bool inside = pickup ? dx * dx + dy * dy <= 56 : x > 0 && x < 15 && y > 0 && y < 15;
    if (!inside) return 0;
    const bool edge = pickup ? dx * dx + dy * dy > 36 : x == 1 || x == 14 || y == 1 || y == 14;
    // Tested before the bars, so the frame or rim wins wherever the two would overlap.
    if (edge) return uint8_t(96 + 14);
    const int bar = (x - 3) / 2;
    // Bars stand on every second column from x = 3, so w = 2 fills columns 3, 5 and 7. The test
    // for bar >= 0 is needed because x = 1 also passes the remainder test, with bar = -1.
    return (x - 3) % 2 == 0 && bar >= 0 && bar <= w && y >= 4 && y <= 11 ? uint8_t(48 + 14) : uint8_t(96 + 4);
  });
}

std::string name_of(const char* prefix, int n) { return prefix + std::to_string(n); }

// A sprite bitmap: its picture and its line.
void picture(Level& l, const std::string& name, const Picture& p) {
  // The stored path and the path in the definition must be the same string, since the definition
  // refers to the bitmap by it.
  l.pictures.push_back({"level\\" + name + ".PCX", p});
  l.def.sprite_bitmap(name, "level\\" + name + ".PCX");
}

Bytes effect(int from_hz, int to_hz, int ms) {
  constexpr int kRate = 22050;
  const int frames = kRate * ms / 1000;
  // A duration too short for a single frame still yields one silent sample, so the WAV data is not
  // empty.
  std::vector<int16_t> samples(size_t(frames > 0 ? frames : 1));
  uint32_t phase = 0;
  for (int i = 0; i < frames; ++i) {
    // The phase is a 32-bit fraction of a cycle that wraps by itself, so a full turn is 2^32 and
    // the step is pitch * 2^32 / rate. The pitch moves linearly from from_hz to to_hz. The 64-bit
    // factor matters: the product far exceeds 32 bits.
    phase += uint32_t((from_hz + int64_t(to_hz - from_hz) * i / frames) * 65536 * 65536 / kRate);
    // A linear fade from 7000 toward 0, which keeps the sound from stopping abruptly at its end.
    const int level = 7000 * (frames - i) / frames;
    // The top two bits number the quarter of the cycle. Quarters 1 and 2 are high and 0 and 3 low,
    // which makes a square wave with equal halves.
    samples[size_t(i)] = int16_t((phase >> 30) == 1 || (phase >> 30) == 2 ? level : -level);
  }
  return wav_file(samples, 1, kRate);
}

Bytes tune(const char* name, uint8_t tempo, uint8_t speed) {
  // The tunes share the notes of one demo song; just the name, tempo and speed set them apart.
  S3mSong s = s3m_demo_song();
  s.name = name;
  s.tempo = tempo;
  s.speed = speed;
  return s3m_write(s);
}

// A recorded demo of level 1: the ship sweeps right and left, firing, with
// the rules' numbers of its recording.
Bytes demo_file() {
  const int32_t moves = 2000, rands = 10000;
  Bytes b;
  auto put32 = [&b](int32_t v) {
    // Lowest byte first, whatever the byte order of the machine that runs this.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  };
  // Three 32-bit numbers lead the file: the level, then the counts of moves and of random numbers.
  // The counts must match the two loops below, as they tell where each block ends. The file comes
  // to 12 + 2000 + 4 * 10000 = 42012 bytes.
  put32(1);
  put32(moves);
  put32(rands);
  // One byte a move: 8 for the first 150 moves, 4 for the next 150, and so on in turn, with 16
  // added on every twentieth move. Move 0 is thus 24 and move 160 is 20.
  for (int32_t i = 0; i < moves; ++i) b.push_back(uint8_t((i / 150) % 2 ? 4 : 8) | (i % 20 == 0 ? 16 : 0));
  uint32_t state = 7;
  for (int32_t i = 0; i < rands; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The fixed start value
    // makes the file identical on every run.
    state = state * 1103515245u + 12345u;
    put32(int32_t((state >> 16) & 0x7fff));
  }
  return b;
}

// Goes into the set without passing through crlf, so each line end is spelled out in the string.
const char kHelpPage[] =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>JXMOLTRA help</title></head><body>\r\n"
    "<h1>JXMOLTRA</h1>\r\n"
    "<p>Waves of enemies fly in and take their places in a swaying formation, then dive at your ship. Shoot "
    "them all to finish a level. A beam ship can capture yours: shoot it to free the ship, which joins you as "
    "a double fighter.</p>\r\n<h2>Keys</h2>\r\n<ul>\r\n"
    "<li>Left and Right: steer; Space: fire; Enter: jump over bullets</li>\r\n"
    "<li>F6: next weapon; Escape: the title menu; P: pause</li>\r\n"
    "<li>F1: this page; F2 and F3: music and sound effects; F4: fullscreen</li>\r\n"
    "</ul>\r\n</body></html>\r\n";

}  // namespace

// Takes the tile-world game's texts and replaces two phrases throughout, so file names that
// contain the old title are renamed as well.
std::string moltra_texts_txt() {
  std::string t = zardek_texts_txt();
  for (const char* from : {"JXZARDEK", "the tile-world engine"}) {
    const std::string to = std::string(from) == "JXZARDEK" ? "JXMOLTRA" : "the tile-world shooter";
    // The search resumes behind the inserted text, so a replacement is not scanned again.
    for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
      t.replace(at, std::string(from).size(), to);
  }
  return t;
}

// In the first movement, after the number, 0 20 -90 25 are z, x, heading and spawn interval. Three
// frames of four numbers follow: -90 20 30 900, then 0 20 30 400, then 90 25 30 250. The waves in
// moltra_level_block refer to these numbers, so renumbering a movement means changing them too.
std::vector<std::string> moltra_movement_lines() {
  return {
      "; >N z x heading spawn-interval, then frames: heading turn-rate speed duration",
      ">1 0 20 -90 25 -90 20 30 900 0 20 30 400 90 25 30 250",
      ">2 0 80 -90 25 -90 20 30 900 180 20 30 400 90 25 30 250",
      ">3 35 0 0 20 0 20 35 750 -45 15 35 400 90 25 30 500",
      ">4 10 50 -90 30 -90 20 28 1000 -180 30 28 300 90 30 28 400",
  };
}

// Any number other than 2 or 3 gives the block of level 1. The line that starts with ")" holds
// groups of three: movement, forces, delay. In levels 1 and 3 the waves bring just the enemies
// that the formation rows have places for: in level 1, GDDG, twice FFF and twice AAAA fill the 4,
// 6 and 8 places. Keep the two in step when editing either.
std::vector<std::string> moltra_level_block(int level) {
  const std::vector<std::string> floor = {"=AAAAAAAAAAAAAA", "=ABBBBBBBBBBBBA", "=AB..........BA",
                                          "=AC..........CA", "=ACCDDDDDDDDCCA", "=EEEEEEEEEEEEEE"};
  std::vector<std::string> l;
  if (level == 2) {
    l = {"; Level 2: the bonus stage, nothing fires and nothing stays",
         "!2", "@100", "#200", "$100", "%110", "^........", "&........", "*........", "(........",
         ")1 AAAAA 80 -1 BBBBB 80 3 DDDDD 80 -3 FFFFF 0"};
  } else if (level == 3) {
    l = {"; Level 3", "!1", "@110", "#100", "$120", "%110", "^..GDDG..", "&.BBBBBB.", "*AAAAAAAA", "(AAAAAAAA",
         ")4 GDDG 0 1 BBB 120 -1 BBB 0 3 AAAA 100 -3 AAAA 0 2 AAAA 100 -2 AAAA 0"};
  } else {
    l = {"; Level 1", "!1", "@100", "#120", "$150", "%100", "^..GDDG..", "&.FFFFFF.", "*AAAAAAAA", "(........",
         ")1 GDDG 0 -1 FFF 150 1 FFF 0 3 AAAA 150 -3 AAAA 0"};
  }
  l.insert(l.end(), floor.begin(), floor.end());
  return l;
}

// The movements come before the blocks whose waves use them.
std::string moltra_levels_txt() {
  std::vector<std::string> l = {"; JXMOLTRA levels: the enemy movements, then one block a level.",
                                "; ! type (1 level, 2 bonus)  @ dive speed %  # fire interval  $ time before attack",
                                "; % path speed  ^ & * ( formation rows  ) waves: movement forces delay ...",
                                "; = six floor lines of the band (letters are tiles, '.' a hole)", ""};
  for (const std::string& m : moltra_movement_lines()) l.push_back(m);
  for (int level = 1; level <= 3; ++level) {
    l.push_back("");
    for (const std::string& k : moltra_level_block(level)) l.push_back(k);
  }
  return crlf(l);
}

std::string moltra_settings_ini() { return crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,640,480"}); }

// Language 1 is Spanish; every other value gives English.
std::vector<std::string> moltra_message_texts(int language) { return kMessages[language == 1 ? 1 : 0]; }

std::string moltra_messages(int language) {
  std::vector<std::string> l = {"; JXMOLTRA game messages: every line starting with # is the next message."};
  // Empty messages are written too, as a bare "#". Numbers 35 and 36 are empty, and dropping them
  // would shift every later message, so "FLOOR: FULL" would no longer be 37.
  for (const std::string& m : moltra_message_texts(language)) l.push_back("#" + m);
  return crlf(l);
}

std::string moltra_credits(int language) {
  std::vector<std::string> l = {"; JXMOLTRA credits, scrolled over the demos."};
  for (const std::string& c : kCredits[language == 1 ? 1 : 0]) l.push_back("#" + c);
  return crlf(l);
}

Level moltra_level() {
  Level l;
  DefFile& d = l.def;
  d.line("; JXMOLTRA: the one world every level plays on")
      .setting('a', kColumns)
      .setting('b', kRows)
      .setting('c', kCell)
      .setting('d', 32)
      .setting('e', 32)
      .setting('f', 64)
      .setting('i', 60)
      .background("level\\SPACE.PCX", 150, 120);
  l.pictures.push_back({"level\\SPACE.PCX", picture_fn(160, 100, [](int x, int y) -> uint8_t {
                          // Scatters stars without a random generator: 37 and 97 share no factor,
                          // so any 97 neighbouring pixels of a row hold exactly one star. In row 0
                          // they are at x = 0 and x = 97. The rest is four bands of 25 rows with
                          // colours 0 to 3.
                          const int n = (x * 37 + y * 101) % 97;
                          return n == 0 ? uint8_t(15) : uint8_t(y / 25);
                        })});
  // Floor tiles 1..5 for the letters A..E of the floor lines.
  for (int t = 1; t <= 5; ++t) {
    // The number in the name is also the tile number used below, so tile 3 shows FLOOR3 with
    // colours 102 and 105.
    const std::string name = name_of("FLOOR", t);
    l.pictures.push_back({"level\\" + name + ".PCX", picture_checker(32, 32, 8, uint8_t(32 * t + 6), uint8_t(32 * t + 9))});
    d.floor(name, "level\\" + name + ".PCX");
  }
  l.pictures.push_back({"level\\SIDE.PCX", picture_fn(32, 64, [](int x, int y) { return uint8_t(160 + (x + y) % 8); })});
  d.wall("SIDE", "level\\SIDE.PCX");
  for (int t = 1; t <= 5; ++t) d.tile(t, name_of("FLOOR", t), "NULL", "SIDE", "SIDE", "SIDE", "SIDE");

  // The ship: 17 frames banking from right to left (frame 8 level), and
  // the captured ship's turning frames.
  DefFile::Frames ship, captured;
  for (int f = 0; f < kShipFrames; ++f) {
    const std::string n = name_of("SHIP", f);
    // Each frame turns the nose by 0.04 radians, so frames 0 and 16 lean 0.32 radians (about 18
    // degrees) to the right and to the left of straight up.
    picture(l, n, ship_picture(uint8_t(240 + 4 + f % 3), M_PI / 2 + (f - 8) * 0.04, 16));
    ship.push_back({n, 10});
  }
  for (int f = 0; f < kHeadingFrames; ++f) {
    const std::string n = name_of("CAPT", f);
    // Steps of 22.5 degrees anticlockwise: frame 0 points right and frame 4 up. The enemies below
    // use the same order.
    picture(l, n, ship_picture(uint8_t(240 + 2), f * 2 * M_PI / kHeadingFrames, 16));
    captured.push_back({n, 10});
  }
  d.animated_sprite("PLAYER", ship).animated_sprite("PLAYER_CAPTURED", captured);
  d.sprite(1, "PLAYER", 3, 3);

  // Enemies: a turning picture per letter, sprite letter - 25.
  for (const auto& e : kEnemies) {
    DefFile::Frames frames;
    for (int f = 0; f < kHeadingFrames; ++f) {
      const std::string n = std::string("E") + e.letter + std::to_string(f);
      picture(l, n, ship_picture(e.color, f * 2 * M_PI / kHeadingFrames, 16));
      frames.push_back({n, 10});
    }
    d.animated_sprite(std::string("enemy_") + e.letter, frames);
    // The character code sets the number: 'A' is 65 and gives sprite 40, 'G' gives 46. The letters
    // without an entry leave gaps, such as 42 for 'C'.
    d.sprite(e.letter - 25, std::string("enemy_") + e.letter, 4, 4);
  }
  // Shots 20-24, bullets 30-32, the beam 51-55, icons and pickups 70-79,
  // sparks and smoke 80-89 and 95-99, ship explosions 101-103, HUD words.
  const struct {
    // Both ends are included, so a row makes last - first + 1 sprites, with names such as SPARK80.
    int first, last;
    const char* prefix;
    int height, width, blend;
    uint8_t color;
  } kSprites[] = {
      {20, 24, "SHOT", 3, 1, 0, 48 + 14}, {30, 32, "BULLET", 2, 2, 0, 16 + 14},  {51, 55, "BEAM", 24, 8, 1, 144 + 8},
      {70, 79, "ICON", 6, 6, 0, 96 + 12}, {80, 89, "SPARK", 6, 6, 1, 48 + 12},   {95, 99, "SMOKE", 4, 4, 2, 8},
      {101, 103, "BOOM", 12, 12, 1, 16 + 12}, {199, 199, "MARK", 4, 4, 0, 15},
  };
  for (const auto& s : kSprites)
    for (int n = s.first; n <= s.last; ++n) {
      const std::string name = name_of(s.prefix, n);
      // The start of the range picks the drawing. Bars look the same across their range, icons
      // depend on the sprite number, and a disc's colour drops by one a sprite: 60 for SPARK80
      // down to 51 for SPARK89.
      picture(l, name, s.first == 20 || s.first == 51 ? bar(8, 16, s.color)
                       : s.first == 70                ? weapon_icon(n)
                                                      : disc(16, uint8_t(s.color - (n - s.first))));
      d.sprite(n, name, s.height, s.width, s.blend);
    }
  add_glyph_bitmaps(l, "level\\");
  add_glyph_sprites(d, 16, 12);
  // HUD: the picture at (word 0, word 1), then the text's x, y, height, width, advance.
  const struct {
    int sprite;
    std::array<int, 8> words;
  } kHud[] = {{298, {2, 2, 12, 3, 6, 5, 5, 0}},
              {297, {128, 2, 146, 3, 6, 5, 5, 0}},
              {296, {2, 110, 6, 111, 6, 5, 5, 0}},
              {294, {150, 109, 122, 111, 6, 5, 5, 0}}};
  for (const auto& h : kHud) {
    const std::string name = name_of("HUD", h.sprite);
    // The sprite number picks the colour: 298 gives 16 * 8 + 12 = 140 and 294 gives 76.
    picture(l, name, disc(8, uint8_t(16 * (h.sprite - 290) + 12)));
    d.sprite(h.sprite, name, 8, 8, 0, h.words);
  }

  MapFile& m = l.map;
  // The new map replaces the whole object, so the cell size and the cells have to be set after it.
  m = MapFile(kRows, kColumns);
  m.cell_size = kCell;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) m.cell(r, c) = flat_cell(0, -11, -13);
  return l;
}

// Order within the list aside, the paths must agree with each other: demos.dat names the world,
// the intro movie and the recorded demo that are added to the same set.
std::vector<SetFile> moltra_set() {
  std::vector<SetFile> files = {
      {"DATA\\TEXTS.TXT", text_bytes(moltra_texts_txt()), false},
      {"DATA\\LANGUAGE.TXT", text_bytes(zardek_language_txt()), false},
      {"DATA\\LEVELS.TXT", text_bytes(moltra_levels_txt()), false},
      {"JXMOLTRA.INI", text_bytes(moltra_settings_ini()), false},
      {"JXMOLTRA.HTM", text_bytes(kHelpPage), false},
      {"SND\\1.s3m", tune("jxmoltra level one", 150, 6), false},
      {"SND\\2.s3m", tune("jxmoltra level two", 130, 5), false},
      {"SND\\3.s3m", tune("jxmoltra bonus", 170, 4), false},
      {"SND\\DEMOS.S3M", tune("jxmoltra demos", 125, 5), false},
      {"SND\\HISCORE.S3M", tune("jxmoltra high scores", 160, 4), false},
      {"GFX\\INTRO.FLC", flic_sample(true, 160, 100, 25), false},
      {"DATA\\demos.dat", text_bytes(crlf({"; the attract sequence: level views, movies and recorded demos",
                                           "$300 level\\moltra", "@GFX\\INTRO.FLC", "#LEVEL\\LEVEL01.DEM"})),
       false},
      {"LEVEL\\LEVEL01.DEM", demo_file(), false},
      {"DATA\\font.dat", editor_font(), false},
  };
  for (int i = 0; i < ZARDEK_LANGUAGES; ++i) {
    const std::string a = zardek_language(i);
    files.push_back({"DATA\\MESSAGES." + a, text_bytes(moltra_messages(i)), false});
    files.push_back({"DATA\\CREDITS." + a, text_bytes(moltra_credits(i)), false});
  }
  // One palette serves the palette file, the transparency table and each picture, because the
  // pictures hold only indexes into it.
  const Palette palette = palette_spectrum();
  files.push_back({"DATA\\JXMOLTRA.PAL", Bytes(palette.begin(), palette.end()), true});
  files.push_back({"GFX\\SPLASH.PCX", pcx_bytes(picture_checker(320, 200, 20, 144 + 4, 144 + 8), palette), true});
  files.push_back({"data\\transp.tab", transp_tab(standard_tables(palette)), true});
  // Built once, so the definition, the map and the pictures come from the same object and their
  // paths match.
  const Level level = moltra_level();
  files.push_back({"level\\moltra.def", text_bytes(level.def.text()), true});
  files.push_back({"level\\moltra.map", level.map.bytes(), true});
  for (const auto& [path, p] : level.pictures) files.push_back({path, pcx_bytes(p, palette), true});
  for (const auto& e : kEffects)
    files.push_back({std::string("snd\\") + e.name + ".wav", effect(e.from_hz, e.to_hz, e.ms), true});
  return files;
}

}  // namespace mk
