// The tile-world fuzz targets' fixed world and seeds.
#include "tools/mkdata/mk_tileworld.h"

namespace mk {

// Small world from which the definition and map seeds are derived. The super-animated line names
// only the prefix EX and a count of 3, so the pictures EX00 to EX02 must exist under just those
// names.
Level fuzz_level() {
  Level l;
  l.pictures = {
      {"P0.PCX", picture_checker(16, 16, 4, 1, 2)},
      {"P1.PCX", picture_fn(16, 16, [](int x, int y) { return uint8_t(x * 16 + y); })},
      {"P2.PCX", picture_fn(16, 32, [](int x, int y) { return uint8_t(x < 3 ? 0 : 40 + y); })},
      {"P3.PCX", picture_fill(8, 16, 77)},
      {"EX00.PCX", picture_fill(8, 8, 90)},
      {"EX01.PCX", picture_fill(8, 8, 91)},
      {"EX02.PCX", picture_fill(8, 8, 92)},
      {"B.PCX", picture_fn(32, 24, [](int x, int y) { return uint8_t(x + y * 3); })},
  };
  l.def.line("; the fuzz targets' world")
      .setting('a', 6)
      .setting('b', 5)
      .setting('c', 12)
      .setting('d', 16)
      .setting('e', 16)
      .setting('f', 32)
      .setting('i', 80)
      .background("B.PCX", 150, 150)
      .floor("FA", "P0.PCX")
      .floor("FB", "P1.PCX%2")
      .wall("WA", "P2.PCX%1#")
      .sprite_bitmap("SA", "P3.PCX")
      .sprite_bitmap("SB", "P0.PCX%4")
      .animated("AF", {{"FA", 3}, {"FB", 3}})
      .animated_sprite("AS", {{"SA", 2}, {"SB", 2}}, true)
      .super_animated("EX", "EX", 3, 2, true)
      .tile(1, "FA", "NULL", "WA", "WA!", "WA", "WA")
      .tile(2, "AF", "FB", "WA!", "NULL", "WA", "WA")
      .sprite(0, "SA", -100, -50, 0, {1, 2, 3, 4, 5, 6, 7, 8})
      .sprite(1, "AS", 20, 10, 2)
      .sprite(2, "EX", 12, 12, 1)
      .moving_cell(1, 2, 2, 24, 0, 0, {{0, 10, 5}, {24, 10, 5}})
      .moving_cell(3, 3, 1, 12, 4, 1, {{12, 5, 0}, {0, 5, 0}})
      .animated_object(1, {{6, 0, 6, 2, 0}, {30, 0, 6, 4, 3}})
      .animated_object(2, {{40, 0, 40, 0, 1}});
  l.map = MapFile(5, 6);
  // Gives each cell tile 1 first; the lines below then make the exceptions. Cell (4, 5), the last
  // one, gets tile 0, which has no definition line.
  for (MapCell& c : l.map.cells) c = flat_cell(1, 0);
  l.map.cell(1, 1) = flat_cell(2, 24, 0, 9);
  l.map.cell(2, 4) = ramp_x(1, 0, 12);
  l.map.cell(3, 1) = ramp_z(1, 0, 12);
  l.map.cell(4, 5) = flat_cell(0, 0);
  l.map.cell(0, 0).color_block = 3;
  l.map.add_object(0, 20, 0, 20);
  l.map.add_object(2, 50, 24, 30);
  return l;
}

// Most map and definition seeds are copies of one level with a single change, so each reaches a
// different branch while the rest stays well formed.
std::vector<Seed> tileworld_seeds() {
  const Level level = fuzz_level();
  auto text = [](const DefFile& d) {
    const std::string t = d.text();
    return Bytes(t.begin(), t.end());
  };
  DefFile plain;
  plain.line("").line("comment").setting('a', 3).setting('b', 2).line("@z 1");
  DefFile faults = level.def;
  // NOPE is defined by no line. The fault comes last, after a complete set of good lines.
  faults.line("%3=FA,NULL,NOPE,NULL,NULL,NULL");

  MapFile old_form = level.map;
  old_form.old_form = true;
  MapFile rescaled = level.map;
  // Twice the default of 12, with the cells and objects left as they were.
  rescaled.cell_size = 24;
  MapFile bigger(7, 8);
  // Shade 20 lies above 15, the full shade used elsewhere.
  for (MapCell& c : bigger.cells) c = flat_cell(2, 6, 0, 20);
  bigger.add_object(1, 10, 0, 10);

  Bytes wide = pcx_bytes(picture_fn(14, 5, [](int x, int y) { return uint8_t(x * 9 + y); }));
  // The picture is 14 wide, so XMAX was 13. With 12 the header gives a width of 13 while the rows
  // still hold 14 bytes, one of them padding.
  set16(wide, PCX_XMAX, 12);
  Bytes moved = pcx_bytes(picture_checker(6, 6, 2, 3, 200));
  // The corners 10..15 and 4..9 still span 6 x 6 pixels, so only the origin moves.
  set16(moved, PCX_XMIN, 10);
  set16(moved, PCX_XMAX, 15);
  set16(moved, PCX_YMIN, 4);
  set16(moved, PCX_YMAX, 9);

  const Table one = table_fn([](int a, int b) { return uint8_t((a + b) / 2); });
  Bytes short_tables = transp_tab({one, one});
  // The count byte promises two tables, 131073 bytes in all, but the data ends inside the first.
  short_tables.resize(300);

  return {
      {"tw_def_fuzz", "level.def", text(level.def)},
      {"tw_def_fuzz", "plain.def", text(plain)},
      {"tw_def_fuzz", "faults.def", text(faults)},
      {"tw_map_fuzz", "level.map", level.map.bytes()},
      {"tw_map_fuzz", "old.map", old_form.bytes()},
      {"tw_map_fuzz", "rescaled.map", rescaled.bytes()},
      {"tw_map_fuzz", "bigger.map", bigger.bytes()},
      {"tw_pcx_fuzz", "numbered.pcx", pcx_bytes(picture_fn(13, 7, [](int x, int y) { return uint8_t(x + 13 * y); }))},
      {"tw_pcx_fuzz", "wide.pcx", wide},
      {"tw_pcx_fuzz", "moved.pcx", moved},
      {"tw_pcx_fuzz", "runs.pcx", pcx_bytes(picture_fill(40, 3, 250))},
      {"tw_tables_fuzz", "one.tab", transp_tab({one})},
      {"tw_tables_fuzz", "none.tab", transp_tab({})},
      {"tw_tables_fuzz", "short.tab", short_tables},
  };
}

}  // namespace mk
