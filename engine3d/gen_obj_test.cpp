// Object types, the object pool and its index list, the search, the hooks
// and the stored record.
#include "engine3d/gen_obj.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

namespace {

// Drives the object pool through its public calls and compares numbers, list order, search
// results, error texts and stored bytes with fixed values or a model. The tests run on the Objects
// fixture, which starts a pool of 300 types and 50 objects for each test and checks for leaked
// blocks after it. The note functions are installed as hooks by the tests that need them and
// append to one static list, which SetUp clears, so the order of hook calls can be compared. Tests
// that end the pool themselves have to start it again before they use it.
std::vector<std::string>& hook_calls() {
  static std::vector<std::string> calls;
  return calls;
}
int32_t note_create(int32_t n) {
  hook_calls().push_back("create " + std::to_string(n));
  return 0;
}
int32_t note_set(int32_t n) {
  hook_calls().push_back("set " + std::to_string(n));
  // The random test expects this 77 back from gen_obj_set, which shows that the hook's result
  // reaches the caller.
  return 77;
}
int32_t note_destroy(int32_t n) {
  gen_obj_object o{};
  // Reading a freed number works because gen_obj_get checks it against the capacity, not against
  // the live objects.
  gen_obj_get(__FILE__, __LINE__, n, &o);
  // The record is free already but still holds its place and type.
  hook_calls().push_back("destroy " + std::to_string(n) + " in use " + std::to_string(o.in_use) + " type " +
                         std::to_string(o.type));
  return 0;
}

class Objects : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    hook_calls().clear();
    gen_obj_init(300, 50);
    // Types 0 to 9 are defined in zone 0. The rest stay undefined, and several tests rely on type
    // 20 being one of those.
    for (int t = 0; t < 10; t++) gen_obj_init_type(t, 0);
  }
  void TearDown() override {
    // The hooks are globals, so one left set would run in the next test and write into its call
    // list.
    gen_obj_create_hook = gen_obj_set_hook = gen_obj_destroy_hook = nullptr;
    gen_obj_end();
    gen_mem_test_fail_after(-1);
    jx_profile_set(JX_PROFILE_MAIN);
    // Counted after gen_obj_end, so a block the module failed to release shows up here.
    EXPECT_EQ(gen_mem_live_count(), 0);
    GenTest::TearDown();
  }
  static int32_t create(int32_t type = 0) { return gen_obj_create("t.c", 1, type, 1.0f, 2.0f, 3.0f); }
  static void destroy(int32_t n) { gen_obj_destroy("t.c", 2, n); }
  static gen_obj_object get(int32_t n) {
    gen_obj_object o{};
    gen_obj_get("t.c", 3, n, &o);
    return o;
  }
  // Restarts the shared search position and leaves it at the end, so it can't be used in the
  // middle of another search.
  static std::vector<int32_t> walk() {
    std::vector<int32_t> seen;
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) seen.push_back(n);
    return seen;
  }
  // The invariants: live count = records in use; each live record's
  // position holds its number; every slot's number is in the list once.
  static void expect_invariants() {
    const int32_t capacity = gen_obj_capacity();
    int32_t in_use = 0;
    std::vector<int> seen(size_t(capacity), 0);
    for (int32_t p = 0; p < capacity; p++) {
      const int32_t n = gen_obj_list_entry(p);
      // Both bounds are asserted before the number indexes seen, or a damaged list would write
      // outside the vector. A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_GE(n, 0);
      ASSERT_LT(n, capacity);
      seen[size_t(n)]++;
      const gen_obj_object o = get(n);
      // Live numbers fill the front of the list and free ones the rest. The unary plus makes a
      // copy, because gtest takes its arguments by reference and a reference can't bind to a field
      // of a packed record.
      ASSERT_EQ(+o.in_use, p < gen_obj_count() ? 1 : 0) << "position " << p;
      if (o.in_use) {
        in_use++;
        ASSERT_EQ(+o.list_position, p);
      }
    }
    ASSERT_EQ(in_use, gen_obj_count());
    for (int c : seen) ASSERT_EQ(c, 1);
  }
};

TEST_F(Objects, NumbersAreReusedMostRecentlyFreedFirst) {
  EXPECT_EQ(create(), 0);
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(create(), 2);
  // The list goes from 0, 1, 2 to 0, 2, 1 with two live, and the next create takes the number at
  // position 2, which is 1.
  destroy(1);
  EXPECT_EQ(create(), 1);
  // From 0, 2, 1 this gives 1, 2, 0 with two live. Destroying 2, by then the last live one, only
  // lowers the count, so the creates return 2 and then 0.
  destroy(0);
  destroy(2);
  EXPECT_EQ(create(), 2);
  EXPECT_EQ(create(), 0);
  expect_invariants();
}

TEST_F(Objects, DestroyMovesTheLastLiveObjectIntoTheHole) {
  create();
  create();
  create();
  // Object 2, the last live one, takes position 0, and number 0 goes to position 2, now the first
  // free place.
  destroy(0);
  EXPECT_EQ(std::vector<int32_t>({gen_obj_list_entry(0), gen_obj_list_entry(1), gen_obj_list_entry(2)}),
            std::vector<int32_t>({2, 1, 0}));
  EXPECT_EQ(+get(2).list_position, 0);
  EXPECT_EQ(walk(), std::vector<int32_t>({2, 1}));
  // The walk has already run off the end; asking again must keep giving -1 and not start over.
  EXPECT_EQ(gen_obj_search_next(), -1);
  // A second destroy reports and changes nothing.
  destroy(0);
  EXPECT_TRUE(has_error("gen_obj_destroy (t.c 2): object number 0 is already destroyed, last type 0"));
  EXPECT_EQ(gen_obj_count(), 2);
  EXPECT_EQ(gen_obj_list_entry(0), 2);
  // 50 equals the capacity, so it is the first number out of range and gets a different report
  // from a free slot.
  destroy(50);
  EXPECT_TRUE(has_error("gen_obj_destroy (t.c 2): object number out of range"));
  expect_invariants();
}

TEST_F(Objects, ThePoolGrowsByItsStepKeepingEveryRecord) {
  for (int i = 0; i < 50; i++) {
    ASSERT_EQ(create(i % 10), i);
    gen_obj_object o = get(i);
    o.skill[3] = float(i);
    gen_obj_set("t.c", 4, i, &o);
  }
  // Fifty objects fill the first step exactly. Growth waits for the fifty-first create, which adds
  // another 50.
  EXPECT_EQ(gen_obj_capacity(), 50);
  EXPECT_EQ(create(), 50);
  EXPECT_EQ(gen_obj_capacity(), 100);
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(+get(i).skill[3], float(i));
    EXPECT_EQ(+get(i).type, i % 10);
  }
  expect_invariants();
}

TEST_F(Objects, GetAndSetCheckTheCapacityNotTheLiveObjects) {
  const int32_t n = create(3);
  gen_obj_object o = get(n);
  o.x = 99.0;
  gen_obj_set("t.c", 5, n, &o);
  destroy(n);
  // A free slot keeps its stale contents.
  gen_obj_object stale{};
  // 141 is the size of the object record in bytes; a refused number gives 0 instead.
  EXPECT_EQ(gen_obj_get("t.c", 6, n, &stale), 141);
  EXPECT_EQ(+stale.x, 99.0);
  EXPECT_EQ(+stale.in_use, 0);
  gen_obj_object untouched{};
  // A marker value: the refused reads below must leave the caller's record as it was.
  untouched.x = -5.0;
  EXPECT_EQ(gen_obj_get("t.c", 7, -1, &untouched), 0);
  EXPECT_EQ(gen_obj_get("t.c", 8, 50, &untouched), 0);
  EXPECT_EQ(+untouched.x, -5.0);
  EXPECT_TRUE(has_error("gen_obj_get (t.c 7): object number out of range -> -1"));
  EXPECT_TRUE(has_error("gen_obj_get (t.c 8): object number out of range -> 50"));
  EXPECT_EQ(gen_obj_set("t.c", 9, 50, &o), 0);
  EXPECT_TRUE(has_error("gen_obj_set (t.c 9): object number out of range -> 50"));
  // The fourth game's forms carry no caller location.
  jx_profile_set(JX_PROFILE_VK);
  EXPECT_EQ(gen_obj_get(50, &untouched), 0);
  EXPECT_EQ(gen_obj_set(-2, &o), 0);
  EXPECT_TRUE(has_error("gen_obj_get: object number out of range -> 50"));
  EXPECT_TRUE(has_error("gen_obj_set: object number out of range -> -2"));
}

TEST_F(Objects, SetKeepsThePoolsBookkeeping) {
  create();
  create();
  // A record from a file or a game neither frees the object nor moves it in the list.
  gen_obj_object o = get(0);
  o.in_use = 0;
  // Far outside a pool of 50. If the set stored it, the destroy below would work from a wrong list
  // position.
  o.list_position = 31000;
  o.z = 7.0;
  gen_obj_set("t.c", 10, 0, &o);
  EXPECT_EQ(+get(0).z, 7.0);
  EXPECT_EQ(+get(0).in_use, 1);
  EXPECT_EQ(+get(0).list_position, 0);
  destroy(0);
  expect_invariants();
}

TEST_F(Objects, DestroyByTypeAndAllWalkTheSearch) {
  gen_obj_create_hook = note_create;
  gen_obj_destroy_hook = note_destroy;
  create(5);
  create(7);
  create(5);
  // Destroying 0 moves object 2, also of type 5, into position 0. The walk has to look at that
  // position again, or it would step past 2 and leave it alive.
  gen_obj_destroy_type(5);
  EXPECT_EQ(walk(), std::vector<int32_t>({1}));
  EXPECT_EQ(gen_obj_count(), 1);
  // The list now reads 1, 2, 0 with one live, so this object gets number 2 again, which explains
  // the second "create 2" below.
  create(2);
  gen_obj_destroy_all();
  EXPECT_EQ(gen_obj_count(), 0);
  EXPECT_EQ(hook_calls(), std::vector<std::string>({"create 0", "create 1", "create 2", "destroy 0 in use 0 type 5",
                                                    "destroy 2 in use 0 type 5", "create 2", "destroy 1 in use 0 type 7",
                                                    "destroy 2 in use 0 type 2"}));
  expect_invariants();
}

TEST_F(Objects, SearchPositionSetterRefusesNegativePositions) {
  create();
  create();
  EXPECT_EQ(gen_obj_search_first(), 0);
  // The search position is the place to be read next, so it is already 1 after position 0 was
  // returned.
  EXPECT_EQ(gen_obj_search_position(), 1);
  gen_obj_get_object_search_position(-1);
  EXPECT_TRUE(has_error("gen_obj_get_object_search_position: invalid position -> -1"));
  EXPECT_EQ(gen_obj_search_position(), 1);
  gen_obj_get_object_search_position(0);
  EXPECT_EQ(gen_obj_search_next(), 0);
  EXPECT_EQ(gen_obj_search_next(), 1);
  EXPECT_EQ(gen_obj_search_next(), -1);
  // An object created during a walk is visited by it.
  gen_obj_get_object_search_position(1);
  EXPECT_EQ(gen_obj_search_next(), 1);
  // The position is now 2, the old live count. The new object lands exactly there, and the search
  // finds it because it compares with the current count.
  create();
  EXPECT_EQ(gen_obj_search_next(), 2);
}

TEST_F(Objects, CreateTakesTheTypesProperties) {
  gen_obj_type t{};
  ASSERT_EQ(gen_obj_get_type(4, &t), int32_t(sizeof(gen_obj_type)));
  EXPECT_EQ(std::tuple(t.defined, t.category, t.var, t.environment_map, t.environment_map_alpha), std::tuple(1, -1, -1, -1, 0.5f));
  // Only x is changed, and likewise only red and alpha among the colours, so the checks on scale_y
  // and green show that the defaults of 1.0 also reach the object.
  t.scale_x = 2.0f;
  t.red = 0.25f;
  t.alpha = 0.5f;
  t.animation = 3;
  t.skin = 1;
  t.lighting_model = 2;
  t.flags = 1;
  t.skill[7] = 8.5f;
  t.initial_angle_y = 1.0f;
  gen_obj_set_type(4, &t);
  const int32_t n = gen_obj_create("t.c", 11, 4, 10.5f, -2.0f, 3.25f);
  const gen_obj_object o = get(n);
  // The three coordinates are exact in binary, so the float arguments equal the doubles in the
  // record without a tolerance.
  EXPECT_EQ(std::tuple(+o.in_use, +o.type, +o.x, +o.y, +o.z), std::tuple(1, 4, 10.5, -2.0, 3.25));
  EXPECT_EQ(std::tuple(+o.scale_x, +o.scale_y, +o.red, +o.green, +o.alpha), std::tuple(2.0f, 1.0f, 0.25f, 1.0f, 0.5f));
  EXPECT_EQ(std::tuple(+o.red_factor, +o.green_factor, +o.blue_factor, +o.alpha_factor), std::tuple(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(std::tuple(+o.animation, +o.animation_phase, +o.skin, +o.lighting_model, +o.flags, +o.skill[7]),
            std::tuple(3, 0.0f, 1, 2, 1, 8.5f));
  // The type's initial angles are not the object's.
  EXPECT_EQ(std::tuple(+o.angle_x, +o.angle_y, +o.angle_z), std::tuple(0.0, 0.0, 0.0));
}

TEST_F(Objects, TypeChecksAndRefusals) {
  gen_obj_type t{};
  t.var = 123;
  EXPECT_EQ(gen_obj_get_type(300, &t), 0);
  EXPECT_EQ(t.var, 123);
  EXPECT_TRUE(has_error("gen_obj_get_type: type number out of range -> 300"));
  // The check returns 1 for a bad number and puts the caller's name in front of the report.
  EXPECT_EQ(gen_obj_check_type(-1, "caller"), 1);
  EXPECT_TRUE(has_error("caller: type number out of range -> -1"));
  gen_obj_init_type(4, 1);
  EXPECT_TRUE(has_error("gen_obj_init_type: type already inited -> 4"));
  gen_obj_init_type(301, 1);
  EXPECT_TRUE(has_error("gen_obj_init_type: type number out of range -> 301"));
  // An undefined type: the object is made with its position and type number.
  const int32_t n = gen_obj_create("t.c", 12, 20, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(+get(n).type, 20);
  EXPECT_TRUE(has_error("gen_obj_assign_type_to_object: object type is not defined! 20"));
  // The type comes first and the object second, so it is the 50 that is refused.
  gen_obj_assign_type(0, 50);
  EXPECT_TRUE(has_error("gen_obj_assign_type: object number out of range -> 50"));
  jx_profile_set(JX_PROFILE_VK);
  // The report is worded differently under this profile, and the text is matched exactly as it is
  // printed.
  gen_obj_assign_type(20, n);
  EXPECT_TRUE(has_error("gen_obj_asign_type_to_object: object type is not defined! 20"));
  // The older build's type record ends after the bounding shape.
  EXPECT_EQ(gen_obj_get_type(0, &t), int32_t(offsetof(gen_obj_type, environment_type)));
  gen_obj_init(10, 10);
  EXPECT_TRUE(has_error("obj system have been already inited"));
}

TEST_F(Objects, ZoneFreeUndefinesItsTypesAndTheirArrays) {
  gen_obj_init_type(20, 3);
  const gen_obj_collision sphere{0, 1, 0, 0, 1, 5};
  gen_obj_add_collision(20, &sphere);
  const gen_obj_lod lod{1, 100.0f};
  gen_obj_add_lod(20, &lod);
  gen_obj_type t{};
  gen_obj_get_type(20, &t);
  EXPECT_EQ(std::tuple(t.collision_count, t.lod_count), std::tuple(1, 1));
  // Taken after the shape and the level were added, so the differences below count only what the
  // zone free releases.
  const int32_t live = gen_mem_live_count();
  // None of the types defined here belong to zone 2, so nothing may be released.
  gen_obj_type_free_zone(2);
  EXPECT_EQ(gen_mem_live_count(), live);
  gen_obj_type_free_zone(3);
  EXPECT_EQ(gen_mem_live_count(), live - 3);  // shapes, bounding sphere, levels
  gen_obj_get_type(20, &t);
  EXPECT_EQ(std::tuple(t.defined, t.collision_count, t.lod_count), std::tuple(0, 0, 0));
  EXPECT_EQ(gen_obj_get_type(0, &t), int32_t(sizeof t));
  EXPECT_EQ(t.defined, 1);
  // -1 stands for every zone: type 0, which is in zone 0 and survived the call for zone 3, is
  // undefined by it.
  gen_obj_type_free_zone(-1);
  gen_obj_get_type(0, &t);
  EXPECT_EQ(t.defined, 0);
}

TEST_F(Objects, InitStuffEmptiesThePoolWithoutHooks) {
  create();
  create();
  gen_obj_destroy_hook = note_destroy;
  gen_obj_init_stuff();
  EXPECT_EQ(gen_obj_count(), 0);
  EXPECT_TRUE(hook_calls().empty());
  EXPECT_EQ(create(), 0);
  expect_invariants();
}

TEST_F(Objects, RandomSequencesKeepTheInvariantsAgainstAModel) {
  gen_obj_create_hook = note_create;
  gen_obj_set_hook = note_set;
  gen_obj_destroy_hook = note_destroy;
  // The model: a set of live numbers and a stack of free numbers.
  std::set<int32_t> live;
  std::vector<int32_t> free_numbers;
  // Pushed from 49 down so that 0 is on top, matching the order in which a fresh pool hands out
  // numbers.
  for (int32_t i = 49; i >= 0; i--) free_numbers.push_back(i);
  std::vector<std::string> expected;
  // A fixed seed makes a failing step come back at the same place on every run.
  uint32_t seed = 12345;
  for (int step = 0; step < 3000; step++) {
    const int action = jx_rand_step(&seed) % 10;
    // Draws 0 to 4 create, 5 to 7 destroy, 8 sets and 9 walks, so the pool tends to fill and grow.
    // An empty set forces a create, since the destroy and set branches take a remainder by its
    // size.
    if (action < 5 || live.empty()) {
      if (free_numbers.empty()) {
        const int32_t capacity = gen_obj_capacity();
        // The same order for a new step: at capacity 50 it pushes 99 down to 50, so 50 is handed
        // out next.
        for (int32_t i = capacity + 49; i >= capacity; i--) free_numbers.push_back(i);
      }
      const int32_t want = free_numbers.back();
      free_numbers.pop_back();
      const int32_t type = jx_rand_step(&seed) % 10;
      ASSERT_EQ(create(type), want) << "step " << step;
      live.insert(want);
      expected.push_back("create " + std::to_string(want));
    } else if (action < 8) {
      auto it = live.begin();
      std::advance(it, jx_rand_step(&seed) % int(live.size()));
      const int32_t n = *it;
      const int16_t type = get(n).type;
      destroy(n);
      live.erase(n);
      free_numbers.push_back(n);
      expected.push_back("destroy " + std::to_string(n) + " in use 0 type " + std::to_string(type));
    } else if (action == 8) {
      auto it = live.begin();
      std::advance(it, jx_rand_step(&seed) % int(live.size()));
      gen_obj_object o = get(*it);
      o.y += 1.0;
      ASSERT_EQ(gen_obj_set("t.c", 13, *it, &o), 77);
      expected.push_back("set " + std::to_string(*it));
    } else {
      std::vector<int32_t> seen = walk();
      // The search follows the list, which destroys shuffle, while std::set iterates in ascending
      // order.
      std::sort(seen.begin(), seen.end());
      ASSERT_EQ(seen, std::vector<int32_t>(live.begin(), live.end()));
    }
    if (step % 100 == 0) expect_invariants();
  }
  expect_invariants();
  EXPECT_EQ(hook_calls(), expected);
  EXPECT_FALSE(gen_error_happened());
}

TEST_F(Objects, ThePoolStopsAt32767ObjectsAndStaysUsable) {
  // The growth step is fixed when the pool is started, so the fixture's pool has to go first.
  gen_obj_end();
  // A second full step would reach 65520, but the capacity must stop at 32767, the largest signed
  // 16-bit value. The shortened step is not an error.
  gen_obj_init(10, 32760);
  gen_obj_init_type(0, 0);
  for (int i = 0; i < 32767; i++) ASSERT_EQ(create(), i);
  EXPECT_EQ(gen_obj_capacity(), 32767);
  EXPECT_FALSE(gen_error_happened());
  EXPECT_EQ(create(), -1);
  EXPECT_TRUE(has_error("gen_obj_create (t.c 1): Not enough memory for more objects. Number of objects -> 32767"));
  // A full pool can't grow, but a freed number can still be handed out again.
  destroy(100);
  EXPECT_EQ(create(), 100);
}

TEST_F(Objects, AFailedGrowthKeepsThePool) {
  for (int i = 0; i < 50; i++) create();
  for (int successes : {0, 1}) {  // the pool, then the index list
    const int32_t live = gen_mem_live_count();
    // Growth makes two allocations. With 0 the first one fails; with 1 the first succeeds and the
    // second fails, and the live count must still come back to where it was.
    gen_mem_test_fail_after(successes);
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(gen_mem_live_count(), live);
    EXPECT_EQ(gen_obj_capacity(), 50);
    EXPECT_TRUE(has_error("gen_obj_create (t.c 1): Not enough memory for more objects. Number of objects -> 50"));
  }
  expect_invariants();
  // A create that finds a free slot needs no allocation, so it works at the full capacity of 50.
  destroy(7);
  EXPECT_EQ(create(), 7);
  EXPECT_EQ(create(), 50);
}

TEST_F(Objects, CallsBeforeInitReport) {
  gen_obj_end();
  EXPECT_EQ(create(), -1);
  EXPECT_TRUE(has_error("gen_obj_create: the obj system is not inited"));
  destroy(0);
  EXPECT_TRUE(has_error("gen_obj_destroy: the obj system is not inited"));
  // The same -1 as at the end of a search, so a loop written like walk simply ends.
  EXPECT_EQ(gen_obj_search_first(), -1);
  EXPECT_TRUE(has_error("gen_obj_search_first: the obj system is not inited"));
  gen_obj_type t{};
  EXPECT_EQ(gen_obj_get_type(0, &t), 0);
  EXPECT_TRUE(has_error("gen_obj_get_type: the obj system is not inited"));
  gen_obj_init(300, 50);  // TearDown ends it
}

TEST_F(Objects, TheStoredRecordIsReadAndWrittenFieldByField) {
  gen_obj_object o{};
  o.in_use = 1;
  // Two different bytes, so a swapped order would show: it is stored as 02 01, and the type -3
  // after it as FD FF.
  o.list_position = 0x0102;
  o.type = -3;
  o.x = 1.5;
  o.y = -2.25;
  o.z = 1e10;
  o.rotation_order = 5;
  o.angle_x = 0.125;
  o.angle_z = -3.0;
  o.scale_y = 2.0f;
  o.animation = 7;
  o.animation_phase = 0.75f;
  o.skin = 2;
  o.blue = 0.5f;
  o.green_factor = 0.25f;
  o.alpha = -0.5f;
  o.alpha_factor = 1.0f;
  o.skill[0] = 1.0f;
  o.skill[7] = -8.0f;
  o.lighting_model = 3;
  o.flags = 1;
  uint8_t bytes[141];
  gen_obj_object_write(&o, bytes);
  // Spot checks of the layout: little-endian fields at their offsets.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), std::vector<uint8_t>({1, 0x02, 0x01, 0xFD, 0xFF}));
  double x;
  memcpy(&x, bytes + 5, 8);
  EXPECT_EQ(x, 1.5);
  // 1 byte in use, 2 of list position, 2 of type and three 8-byte coordinates put the rotation
  // order at offset 29.
  EXPECT_EQ(bytes[29], 5);
  float phase;
  memcpy(&phase, bytes + 68, 4);
  EXPECT_EQ(phase, 0.75f);
  EXPECT_EQ(std::vector<uint8_t>(bytes + 138, bytes + 141), std::vector<uint8_t>({3, 1, 0}));
  // On this machine the packed struct is the stored form itself.
  EXPECT_EQ(memcmp(bytes, &o, 141), 0);
  gen_obj_object back{};
  gen_obj_object_read(bytes, &back);
  EXPECT_EQ(memcmp(&back, &o, 141), 0);
}

}  // namespace
