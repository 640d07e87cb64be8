/*
 * Builds the actors' models from axis-aligned boxes. A model function computes its boxes from a
 * few motion values, does so once per frame, and hands the named poses to vk_posed_model, which
 * makes one mesh from the first pose and packs the box corners of each frame into bytes. Because
 * the frames share that mesh, a pose may move or stretch boxes but must keep their number and
 * order. Nothing is kept between calls, so vk_actor_models builds the whole list anew each time.
 */
#include "tools/mkdata/mk_vk_models.h"

#include <cmath>
#include <functional>

namespace mk {

// The hue picks a run of sixteen palette entries and the level one entry within it, so hue 3 at
// level 14 gives 62. Levels are clamped to 1..15, which keeps a colour from spilling into the next
// hue. The hue is not clamped and must stay within 0..15.
uint8_t vk_colour(int hue, int level) { return uint8_t(hue * 16 + (level < 1 ? 1 : level > 15 ? 15 : level)); }

Mdl vk_posed_model(const std::vector<VkPose>& poses, float unit) {
  Mdl m;
  // These undo what pack does below: a stored byte times unit, less 127.5 units, gives the
  // coordinate back to within half a step. With unit 0.5 a coordinate of 16 becomes 159.5, is
  // stored as 160 and reads back as 16.25. The reach is 127.5 units either way, 63.75 here.
  for (int i = 0; i < 3; i++) {
    m.scale[i] = unit;
    m.translate[i] = -127.5f * unit;
  }
  m.radius = 128 * unit;
  std::vector<uint8_t> colours;
  // At least one pose is needed, since front() on an empty list is undefined. Colours are taken
  // from this pose alone, so a different colour in a later pose has no effect.
  for (const VkBox& b : poses.front().boxes) colours.push_back(b.colour);
  mdl_box_mesh(m, colours, vk_colour(0, 8));
  // Coordinates beyond the grid are pressed onto its edge instead of wrapping round in the byte,
  // so a box that is too large comes out flattened on that side.
  auto pack = [unit](float v) {
    const float p = v / unit + 127.5f;
    return uint8_t(p < 0 ? 0 : p > 255 ? 255 : std::lround(p));
  };
  for (const VkPose& pose : poses) {
    MdlFrame frame;
    frame.name = pose.name;
    // Eight corners are written per box, with bit 0 of c choosing x, bit 1 y and bit 2 z. Corner
    // 5, for example, is (x1, y0, z1). Box i thus owns vertices 8i to 8i + 7 in each frame, in the
    // order its colour was listed.
    for (const VkBox& x : pose.boxes)
      for (int c = 0; c < 8; c++)
        frame.vertices.push_back(
            {pack((c & 1) ? x.x1 : x.x0), pack((c & 2) ? x.y1 : x.y0), pack((c & 4) ? x.z1 : x.z0), 0});
    mdl_box_frame_separate(frame.vertices);
    m.frames.push_back(frame);
  }
  return m;
}

namespace {

using Boxes = std::vector<VkBox>;

// A box and its mirror across x = 0.
void pair(Boxes& b, float x0, float y0, float z0, float x1, float y1, float z1, uint8_t c) {
  // The mirrored box swaps its x bounds as well as negating them, so x0 stays the smaller: 2..5
  // becomes -5..-2. Two boxes are added on every call, which snake relies on to find its eyes
  // again.
  b.push_back({x0, y0, z0, x1, y1, z1, c});
  b.push_back({-x1, y0, z0, -x0, y1, z1, c});
}

// Two wings of two plates each beside a body `half` wide: the inner plate
// at `inner`, the outer one at `outer` (heights of their undersides).
void wings(Boxes& b, float half, float span, float z0, float z1, float inner, float outer, float thick, uint8_t c) {
  // The plates meet at mid, halfway along the span. For the bee, half 6 and span 24 put the inner
  // plate at x 6..18 and the outer at 18..30. The outer one is also trimmed front and back, from z
  // -8..4 to -6.2..2.8, which tapers the wing.
  const float mid = half + span * 0.5f;
  pair(b, half, inner, z0, mid, inner + thick, z1, c);
  pair(b, mid, outer, z0 + (z1 - z0) * 0.15f, half + span, outer + thick, z1 - (z1 - z0) * 0.1f, c);
}

// Boxes grown by `f` about the origin.
Boxes grown(Boxes b, float f) {
  for (VkBox& x : b) x.x0 *= f, x.y0 *= f, x.z0 *= f, x.x1 *= f, x.y1 *= f, x.z1 *= f;
  return b;
}

// Three wing beats, up, down and up again, so the loop closes.
std::vector<VkPose> beats(const char* name, const std::function<Boxes(float)>& pose, float up, float down) {
  const std::string n = name;
  return {{n + "1", pose(up)}, {n + "2", pose(down)}, {n + "3", pose(up)}};
}

Mdl bee() {
  auto pose = [](float w) {
    const uint8_t yellow = vk_colour(3, 14), black = vk_colour(0, 2);
    Boxes b = {{-8, -7, -24, 8, 7, -18, yellow},       {-8, -7, -18, 8, 7, -13, black},
               {-8, -7, -13, 8, 7, -8, yellow},        {-7, -6, -8, 7, 6, -4, black},
               {-6, -6, -4, 6, 6, 6, vk_colour(2, 5)}, {-5, -4, 6, 5, 5, 13, black},
               {-1, -1, -30, 1, 1, -24, black}};
    pair(b, 2, 1, 12, 5, 4, 14, vk_colour(1, 12));  // eyes
    // The inner plate follows only 0.4 of the beat, so the wing bends at the middle. Up (w = 8)
    // the plates lie at 9.2 and 14, down (w = -6) at 3.6 and 0.
    wings(b, 6, 24, -8, 4, 6 + w * 0.4f, 6 + w, 1, vk_colour(9, 15));
    // Growing happens after all boxes are in, so the wings scale with the body. The tail tip at
    // -30 reaches -60, still inside the 63.75 that a step of 0.5 allows.
    return grown(b, 2);
  };
  return vk_posed_model(beats("fly", pose, 8, -6), 0.5f);
}

Mdl owl() {
  auto pose = [](float w) {
    const uint8_t brown = vk_colour(2, 8);
    Boxes b = {{-12, -15, -10, 12, 15, 10, brown},
               {-10, 3, 10, 10, 18, 12, vk_colour(2, 12)},
               {-1.5f, 4, 12, 1.5f, 8, 15, vk_colour(3, 10)},
               {-8, -15, -15, 8, -5, -10, vk_colour(2, 6)}};
    pair(b, 3, 9, 12, 8, 14, 13, vk_colour(3, 15));  // eyes
    pair(b, 6, 15, -4, 11, 21, 4, brown);            // ear tufts
    wings(b, 12, 34, -8, 8, 4 + w * 0.4f, 4 + w, 2, vk_colour(2, 6));
    return grown(b, 1.6f);
  };
  return vk_posed_model(beats("fly", pose, 14, -10), 0.6f);
}

Mdl zardek() {
  auto pose = [](float w) {
    const uint8_t red = vk_colour(1, 9), dark = vk_colour(1, 6);
    Boxes b = {{-22, -18, -50, 22, 18, 40, red},  {-18, -22, -40, 18, -18, 30, vk_colour(3, 11)},
               {-9, 10, 40, 9, 30, 95, red},      {-13, 25, 95, 13, 44, 132, vk_colour(1, 10)},
               {-11, 17, 100, 11, 25, 130, dark}, {-8, -6, -120, 8, 6, -50, red},
               {-4, -3, -145, 4, 3, -120, dark}};
    pair(b, 10, 36, 110, 14, 41, 116, vk_colour(3, 15));  // eyes
    pair(b, 12, -40, 15, 20, -18, 28, dark);              // fore legs
    pair(b, 12, -40, -40, 20, -18, -27, dark);            // hind legs
    wings(b, 22, 108, -30, 30, 10 + w * 0.4f, 10 + w, 4, vk_colour(1, 5));
    return b;
  };
  return vk_posed_model(beats("fly", pose, 36, -30), 1.2f);
}

// Eight legs, four a side; `step` swings every other one forward.
Mdl spider() {
  auto pose = [](float step) {
    const uint8_t body = vk_colour(0, 3), leg = vk_colour(0, 5);
    Boxes b = {{-28, 18, -60, 28, 48, -10, body}, {-20, 20, -10, 20, 40, 25, vk_colour(0, 4)}};
    pair(b, 4, 22, 25, 9, 30, 36, vk_colour(1, 10));  // fangs
    const float zs[4] = {18, 6, -6, -18};
    for (int i = 0; i < 4; i++) {
      // Neighbouring legs move in opposite directions, while a leg and its mirror image move
      // together. The upper part takes half the shift and the lower part all of it, so the foot
      // travels furthest. At step 8 the first leg's lower part moves from z 15..21 to 7..13.
      const float s = (i % 2 ? step : -step);
      pair(b, 18, 38, zs[i] - 3 + s * 0.5f, 58, 44, zs[i] + 3 + s * 0.5f, leg);  // upper leg
      pair(b, 54, 0, zs[i] - 3 + s, 62, 42, zs[i] + 3 + s, leg);                 // lower leg
    }
    return b;
  };
  return vk_posed_model({{"walk1", pose(8)}, {"walk2", pose(-8)}, {"walk3", pose(8)}}, 1.0f);
}

// A frog-like jumper: crouched, stretched, tucked, landing.
Mdl vorn() {
  auto pose = [](float lift, float reach, float tuck) {
    const uint8_t skin = vk_colour(6, 8);
    Boxes b = {{-24, 10 + lift, -28, 24, 38 + lift, 24, skin},
               {-18, 18 + lift, 24, 18, 42 + lift, 44, vk_colour(6, 10)},
               {-14, 16 + lift, 44, 14, 22 + lift, 48, vk_colour(1, 8)}};                              // mouth
    pair(b, 6, 40 + lift, 30, 14, 48 + lift, 38, vk_colour(3, 15));                                    // eyes
    // The feet stay at y 0 while the tops follow the body, so the fore legs grow longer as it
    // rises. The hind legs leave the ground instead: in jump3 a tuck of 16 and a lift of 20 bring
    // them to y 24..34.
    pair(b, 14, 0, 16, 22, 12 + lift, 24, skin);                                                       // fore legs
    pair(b, 18, 4 + lift - reach, -30 - reach + tuck, 30, 14 + lift - reach * 0.3f, -6 + tuck, skin);  // hind legs
    return b;
  };
  return vk_posed_model({{"jump1", pose(-6, 0, 0)},
                         {"jump2", pose(14, 14, 0)},
                         {"jump3", pose(20, 0, 16)},
                         {"jump4", pose(4, 6, 0)},
                         {"jump5", pose(-6, 0, 0)}},
                        0.6f);
}

Mdl ghost() {
  auto pose = [](float sway) {
    const uint8_t sheet = vk_colour(0, 15);
    Boxes b = {{-20, 30, -20, 20, 70, 20, sheet}, {-30, -50, -25, 30, 30, 25, vk_colour(0, 14)}};
    for (int i = 0; i < 3; i++) {
      // Three strips hang side by side from the underside of the body at y -50. The middle one
      // sways against its neighbours and ends 6 higher, which makes the hem ragged.
      const float x = -30 + 20.0f * float(i), s = (i % 2 ? -sway : sway);
      b.push_back({x + s, -72 + (i % 2) * 6.0f, -22, x + 20 + s, -50, 22, vk_colour(0, 13)});
    }
    pair(b, 30, 0 + sway, 0, 55, 14 + sway, 30, sheet);     // arms
    pair(b, 6, 45, 20, 14, 56, 22, vk_colour(0, 1));        // eyes
    b.push_back({-6, 34, 20, 6, 42, 22, vk_colour(0, 1)});  // mouth
    return b;
  };
  return vk_posed_model({{"float1", pose(6)}, {"float2", pose(-6)}, {"float3", pose(6)}}, 0.8f);
}

// A cobra risen from its coils, the head about 225 above the ground.
Mdl snake() {
  auto pose = [](float sway, float head_z, float head_y) {
    const uint8_t scale = vk_colour(1, 6), belly = vk_colour(3, 11);
    // The motion grows along the neck: head_z counts 0.3, 0.6, 0.7 and then fully at the head,
    // while the coils stay still. Stacked neck boxes share the term 155 + head_y * 0.4, so their
    // joint stays closed when the head drops.
    Boxes b = {
        {-50, 0, -50, 50, 25, 50, scale},
        {-36, 25, -36, 36, 45, 36, vk_colour(1, 7)},
        {-12, 45, -5, 12, 100, 17, scale},
        {-11 + sway * 0.5f, 100, 5 + head_z * 0.3f, 11 + sway * 0.5f, 155 + head_y * 0.4f, 28 + head_z * 0.3f, scale},
        {-10 + sway, 155 + head_y * 0.4f, 18 + head_z * 0.6f, 10 + sway, 205 + head_y, 42 + head_z * 0.6f, belly},
        {-30 + sway, 185 + head_y, 28 + head_z * 0.7f, 30 + sway, 232 + head_y, 42 + head_z * 0.7f, scale},  // hood
        {-16 + sway, 205 + head_y, 42 + head_z, 16 + sway, 240 + head_y, 95 + head_z, vk_colour(1, 8)}};
    pair(b, 7, 228 + head_y, 70 + head_z, 14, 235 + head_y, 78 + head_z, vk_colour(3, 15));  // eyes
    // The last two boxes are the eyes just added. Sway cannot go through pair, which would mirror
    // it and push the eyes apart, so both are shifted here the same way as the head.
    for (size_t i = b.size() - 2; i < b.size(); i++) b[i].x0 += sway, b[i].x1 += sway;
    return b;
  };
  return vk_posed_model({{"rest1", pose(0, 0, 0)},
                         {"rest2", pose(10, 0, -4)},
                         {"rest3", pose(-10, 0, -4)},
                         {"rest4", pose(0, 0, 0)},
                         {"strike1", pose(0, -25, 8)},
                         {"strike2", pose(0, 40, -30)},
                         {"strike3", pose(0, 0, 0)}},
                        2.0f);
}

// Bones; `leg` and `arm` swing, `raise` lifts the right arm, `drop` sinks
// all but the legs, `spread` scatters them.
Mdl skeleton() {
  auto pose = [](float leg, float arm, float raise, float drop, float spread) {
    const uint8_t bone = vk_colour(0, 14), dark = vk_colour(0, 2);
    const float d = drop;
    // The two legs swing in opposite directions and ignore drop, so the rest sinks past them. In
    // fall3 a drop of 66 brings the skull from 80..98 to 14..32. The top rib narrows by spread on
    // both sides, so spread must stay below 12 or its bounds would cross.
    Boxes b = {{-10, 0, -3 + leg, -4, 40, 3 + leg, bone},
               {4, 0, -3 - leg, 10, 40, 3 - leg, bone},
               {-10 - spread, 40 - d, -4, 10 + spread, 46 - d, 4, bone},  // pelvis
               {-2, 46 - d, -2, 2, 75 - d, 2, bone},                      // spine
               {-12 - spread, 56 - d, -6, 12 + spread, 58 - d, 6, bone},  // ribs
               {-12, 61 - d, -6, 12, 63 - d, 6, bone},
               {-12 + spread, 66 - d, -6, 12 - spread, 68 - d, 6, bone},
               {-14, 72 - d, -3, 14, 76 - d, 3, bone},  // shoulders
               {-18 - spread, 45 - d, -2 - arm, -14 - spread, 75 - d, 2 - arm, bone},
               {14 + spread, 45 - d + raise, -2 + arm + raise * 0.6f, 18 + spread, 75 - d + raise,
                2 + arm + raise * 0.6f, bone},
               {-7 + spread, 80 - d, -7, 7 + spread, 98 - d, 8, bone},   // skull
               {-5 + spread, 80 - d, 8, 5 + spread, 84 - d, 10, bone}};  // jaw
    pair(b, 2 + spread, 88 - d, 8, 5 + spread, 92 - d, 9, dark);         // eye sockets
    return b;
  };
  // Walking aside, the animations open in the plain standing pose, so a change to striking or
  // falling starts without a jump.
  return vk_posed_model({{"stand1", pose(0, 0, 0, 0, 0)},
                         {"stand2", pose(0, 2, 0, 1, 0)},
                         {"stand3", pose(0, 0, 0, 0, 0)},
                         {"walk1", pose(8, -6, 0, 0, 0)},
                         {"walk2", pose(-8, 6, 0, 0, 0)},
                         {"walk3", pose(8, -6, 0, 0, 0)},
                         {"strike1", pose(0, 0, 0, 0, 0)},
                         {"strike2", pose(0, 0, 34, 0, 0)},
                         {"strike3", pose(0, 20, 0, 0, 0)},
                         {"fall1", pose(0, 0, 0, 0, 0)},
                         {"fall2", pose(0, 6, 0, 30, 4)},
                         {"fall3", pose(0, 10, 0, 66, 10)}},
                        1.0f);
}

// The weapon: a stock, limbs across its front and the string, drawn back
// along its animation.
Mdl bow() {
  auto pose = [](float pull) {
    const uint8_t wood = vk_colour(2, 6);
    Boxes b = {{-1, -1.5f, -12, 1, 0.5f, 8, wood},
               {-1, -5, 4, 1, -1.5f, 7, vk_colour(2, 4)},
               {-7, -0.5f, -12, 7, 1, -10.5f, vk_colour(2, 9)},
               {-7, 0, -10.5f + pull, 7, 0.4f, -10 + pull, vk_colour(0, 14)}};
    return b;
  };
  // The fine step matters for the string, only 0.4 thick: at 0.25 its faces are stored as 128 and
  // 129, while at a step of 1 both would round to 128 and leave it flat.
  return vk_posed_model({{"draw1", pose(0)}, {"draw2", pose(8)}}, 0.25f);
}

// The projectile on the string: a shaft, a bright head and the fletching.
Mdl bolt() {
  return vk_posed_model({{"bolt1",
                          {{-0.5f, -0.5f, -14, 0.5f, 0.5f, 10, vk_colour(2, 8)},
                           {-1.2f, -1.2f, -18, 1.2f, 1.2f, -14, vk_colour(3, 15)},
                           {-2.5f, -0.2f, 6, 2.5f, 0.2f, 10, vk_colour(1, 12)},
                           {-0.2f, -2.5f, 6, 0.2f, 2.5f, 10, vk_colour(1, 12)}}}},
                        0.25f);
}

}  // namespace

std::vector<VkModel> vk_actor_models() {
  return {{"BEEMDL", bee()},     {"SPIDERMDL", spider()}, {"VORNMDL", vorn()},         {"ZARDEKMDL", zardek()},
          {"GHOSTMDL", ghost()}, {"SNAKEMDL", snake()},   {"SKELETONMDL", skeleton()}, {"OWLMDL", owl()},
          {"BOW", bow()},        {"BOLT", bolt()}};
}

}  // namespace mk
