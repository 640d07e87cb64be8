/*
 * Serialises a landscape map into its binary file form and builds a small sample map to feed it.
 * map_file writes the header, the per-vertex altitudes and lights, the cells, the texture list and
 * the objects in that fixed order. It takes the vectors as they are, so the caller must fill them
 * to match width and height, as map_sample does.
 */
#include "tools/mkdata/mk_map.h"

#include <cstring>

namespace mk {
inline namespace landscape {

namespace {

void put_f64(Bytes& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  put32(b, uint32_t(bits));
  put32(b, uint32_t(bits >> 32));
}

// The first `size` bytes of a record, padded with 0xEE.
void put_record(Bytes& out, const Bytes& record, int32_t size) {
  // A longer record is cut to the size. A 3-byte cell in a 5-byte record ends with two 0xEE bytes.
  for (int32_t i = 0; i < size; i++) out.push_back(size_t(i) < record.size() ? record[size_t(i)] : 0xEE);
}

}  // namespace

// Fields are packed without alignment gaps, so their order and widths here are the format.
Bytes map_object_record(const MapObject& o) {
  Bytes b;
  put8(b, o.in_use);
  put16(b, uint16_t(o.list_position));
  put16(b, uint16_t(o.type));
  put_f64(b, o.x);
  put_f64(b, o.y);
  put_f64(b, o.z);
  put8(b, o.rotation_order);
  for (double a : o.angle) put_f64(b, a);
  for (float s : o.scale) put_f32(b, s);
  put16(b, uint16_t(o.animation));
  put_f32(b, o.animation_phase);
  put16(b, uint16_t(o.skin));
  for (float c : o.colour) put_f32(b, c);
  for (float c : o.colour_factor) put_f32(b, c);
  put_f32(b, o.alpha);
  put_f32(b, o.alpha_factor);
  for (float s : o.skill) put_f32(b, s);
  put8(b, o.lighting_model);
  put16(b, uint16_t(o.flags));
  return b;
}

Bytes map_file(const Map& map) {
  Bytes b;
  put16(b, uint16_t(map.version));
  if (map.version >= 2) {
    put32(b, uint32_t(map.cell_record));
    put32(b, uint32_t(map.object_record));
  }
  put32(b, uint32_t(map.width));
  put32(b, uint32_t(map.height));
  put_f32(b, map.cell_size);
  for (float a : map.altitudes) put_f32(b, a);
  for (const auto& l : map.lights)
    for (float c : l) put_f32(b, c);
  // Version 1 stores no record sizes, so its cells have the fixed 3 bytes: flags and a 16-bit
  // texture number.
  const int32_t cell_record = map.version >= 2 ? map.cell_record : 3;
  for (const MapCell& c : map.cells) {
    Bytes record;
    put8(record, c.flags);
    put16(record, uint16_t(c.texture));
    put_record(b, record, cell_record);
  }
  for (const MapTexture& t : map.textures) {
    put16(b, uint16_t(t.number));
    // The length leaves out the zero byte after the name and has to fit one byte, so names end at
    // 255 characters.
    put8(b, uint8_t(t.name.size()));
    put_text(b, t.name);
    put8(b, 0);
  }
  // This number ends the texture list, which has no count, so no texture may use it.
  put16(b, uint16_t(int16_t(-999)));
  put32(b, uint32_t(map.objects.size()));
  const int32_t object_record = map.version >= 2 ? map.object_record : 141;
  for (const MapObject& o : map.objects) put_record(b, map_object_record(o), object_record);
  return b;
}

Map map_sample(int32_t width, int32_t height, float cell_size) {
  Map m;
  m.width = width;
  m.height = height;
  m.cell_size = cell_size;
  // Vertices outnumber cells by one in each direction: a 2 x 1 map gets six altitudes, 0 1 2 10 11
  // 12.
  for (int32_t z = 0; z <= height; z++)
    for (int32_t x = 0; x <= width; x++) {
      m.altitudes.push_back(float(x + 10 * z));
      m.lights.push_back({float(x) / float(width), float(z) / float(height), 0.5f});
    }
  bool listed[2] = {false, false};
  for (int32_t z = 0; z < height; z++)
    for (int32_t x = 0; x < width; x++) {
      const int16_t texture = int16_t(5 + x % 2);
      // The low two bits cycle through 0..3 and bit 2 is set where x + z is odd: x = 2, z = 1
      // gives 3 | 4 = 7.
      m.cells.push_back(MapCell{uint8_t((x + z) % 4 | ((x + z) % 2) << 2), texture});
      // A texture is listed when first used, so a map one cell wide lists GRASS alone.
      if (!listed[x % 2]) {
        m.textures.push_back(MapTexture{texture, x % 2 ? "ROCK" : "GRASS"});
        listed[x % 2] = true;
      }
    }
  MapObject o;
  o.type = 1;
  o.x = 1.5;
  o.y = 2;
  o.z = 2.5;
  o.skill[0] = 7;
  m.objects.push_back(o);
  return m;
}

}  // namespace landscape
}  // namespace mk
