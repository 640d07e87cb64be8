// Writes gen_mdl_fuzz's generated seeds into the folder given: models by
// mkdata's MDL writer beyond the checked-in sample: several skins (one of
// them a skin group, which the loader refuses), frame groups of one and of
// many sub-frames with their intervals, frames that make many animations
// (more than the table holds) and names without a number, the older layout
// with several skins, a skin whose side is no power of two, a triangle
// naming a vertex the model lacks, and damaged copies of the sample.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mkdata/mk_mdl.h"

namespace {

std::vector<uint8_t> skin(int width, int height, int seed) {
  std::vector<uint8_t> s(size_t(width) * size_t(height));
  for (size_t i = 0; i < s.size(); i++) s[i] = uint8_t((i * 7 + size_t(seed) * 31) % 256);
  return s;
}

// The sample cube's frame `from`, renamed and with its top lifted by `lift`.
mk::MdlFrame moved(const mk::Mdl& m, size_t from, const std::string& name, int lift) {
  mk::MdlFrame f = m.frames[from];
  f.name = name;
  f.group.clear();
  f.intervals.clear();
  for (mk::MdlVertex& v : f.vertices)
    if (v.y > 128) v.y = uint8_t(v.y + lift > 255 ? 255 : v.y + lift);
  return f;
}

mk::MdlFrame group(const mk::Mdl& m, const std::string& name, int count) {
  mk::MdlFrame g;
  g.name = name;
  for (int i = 0; i < count; i++) {
    g.group.push_back(moved(m, 0, name + std::to_string(i + 1), i * 3));
    g.intervals.push_back(0.1f * float(i + 1));
  }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, mk::Bytes>> seeds;

  // Three skins of 16 x 8, animations of single frames and groups mixed.
  mk::Mdl skins = mk::mdl_sample();
  skins.skin_width = 16;
  skins.skin_height = 8;
  skins.skins.clear();
  for (int k = 0; k < 3; k++) skins.skins.push_back(skin(16, 8, k));
  for (mk::MdlTexcoord& t : skins.texcoords) t.s *= 2;
  skins.frames.resize(4);
  skins.frames.push_back(group(skins, "run", 4));
  skins.frames.push_back(group(skins, "jump", 1));
  skins.frames.push_back(moved(skins, 1, "death1", 9));
  skins.frames.push_back(group(skins, "death", 2));
  skins.frames.push_back(moved(skins, 2, "pain", 5));
  skins.frames.push_back(moved(skins, 2, "a_sixteen_letter", 5));
  seeds.emplace_back("skins_groups.mdl", mk::mdl_file(skins));

  // The second skin is a group: refused.
  mk::Bytes skin_group = mk::mdl_file(skins);
  const size_t second_skin = 84 + 4 + 16 * 8;
  skin_group[second_skin] = 1;
  seeds.emplace_back("skin_group.mdl", skin_group);

  // More animations than the table holds, each one frame.
  mk::Mdl many = mk::mdl_sample();
  many.frames.clear();
  for (int i = 0; i < 110; i++) {
    std::string name;
    for (int n = i; ; n /= 26) {
      name += char('a' + n % 26);
      if (n < 26) break;
    }
    many.frames.push_back(moved(mk::mdl_sample(), 0, name + "1", i % 40));
  }
  seeds.emplace_back("many_animations.mdl", mk::mdl_file(many));

  // The older layout with two skins and frame groups (written as single frames there).
  mk::Mdl old = skins;
  old.old_layout = true;
  old.skins.resize(2);
  seeds.emplace_back("older_skins.mdl", mk::mdl_file(old));

  // A skin of 12 x 8: refused.
  mk::Mdl odd = mk::mdl_sample();
  odd.skin_width = 12;
  odd.skins = {skin(12, 8, 1)};
  seeds.emplace_back("skin_12x8.mdl", mk::mdl_file(odd));

  // A triangle that names a vertex past the last.
  mk::Mdl bad = mk::mdl_sample(true);
  bad.triangles[3].v[2] = int32_t(bad.texcoords.size());
  seeds.emplace_back("bad_vertex.mdl", mk::mdl_file(bad));

  // Only a group of three, on a version 5 file.
  mk::Mdl only = mk::mdl_sample();
  only.version = 5;
  only.frames = {group(only, "idle", 3)};
  seeds.emplace_back("only_group.mdl", mk::mdl_file(only));

  // Damaged copies of the sample the loader refuses at each stage: a wrong
  // magic or version, counts out of range, and the file cut short in the
  // header, the skins, the coordinates, the triangles and the frames.
  const mk::Bytes sample = mk::mdl_file(mk::mdl_sample());
  auto patched = [&](const char* name, size_t at, int32_t value) {
    mk::Bytes b = sample;
    for (int i = 0; i < 4 && at + size_t(i) < b.size(); i++) b[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    seeds.emplace_back(name, b);
  };
  patched("bad_magic.mdl", 0, 0x4f504449);
  patched("bad_version.mdl", 4, 99);
  patched("skins_negative.mdl", 48, -1);
  patched("vertices_huge.mdl", 60, 1 << 24);
  patched("triangles_negative.mdl", 64, -5);
  patched("frames_zero.mdl", 68, 0);
  for (size_t cut : {size_t(10), size_t(60), size_t(84), size_t(84 + 4 + 40), sample.size() / 2, sample.size() - 9})
    if (cut < sample.size())
      seeds.emplace_back("cut_" + std::to_string(cut) + ".mdl", mk::Bytes(sample.begin(), sample.begin() + long(cut)));

  for (const auto& [name, bytes] : seeds) {
    if (!mk::write_file(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
