// The definition-file instructions that create and fill object types. Each
// reads the current type's record, changes it and stores it back, or calls
// one of the object module's add operations.
#include <cstring>

#include "engine3d/gen_m3d.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_def_local.h"
#include "platform/base/jx_base.h"

namespace {

// Carries out the object-type lines of a definition file, which work on one current type and
// depend on their order. OBJECT_TYPE comes first: it sets the number the later lines use and puts
// the collision scales back to 1. CATEGORY has to precede VAR, which chooses where to search by
// it, and COLLISION_SCALE acts only on spheres added after it. COPY_TYPE_FROM replaces whatever
// was set before it, except the zone. Reporting an error does not end the load, so each handler
// decides for itself whether to go on.
constexpr int32_t kLastType = 299;  // the table lnd_init makes holds 300 types

// The current type's record and the instruction's first argument, number
// checked when asked; false when there is no current type (reported by the
// "need" check and by the object module).
bool type_argument(lnd_def_line* line, lnd_def_reader reader, bool number, int32_t* type, gen_obj_type* record) {
  *type = lnd_def_need_object_type(line->keyword);
  *record = gen_obj_type{};
  // The result is held back until the argument has been read, so a bad number is reported even
  // when there is no current type. In that case the number is -1 and two reports are made, one by
  // the "need" check and one by this call.
  const bool found = gen_obj_get_type(*type, record) != 0;
  lnd_def_read(line, reader, line->arg[0]);
  // The check only reports. The caller still converts the text, so a faulty number is used as far
  // as it can be read.
  if (number) lnd_def_check_number(line->arg[0], line->keyword);
  return found;
}

// The four factors are for x, y, z and the radius, in that order.
void set_scales(float value) {
  for (float& scale : lnd_def_state_edit()->collision_scale) scale = value;
}

// Ties a keyword to the field it fills. The setters narrow with a plain cast, so a number too
// large for its field wraps: OUTLINE_WIDTH 300 stores 300 - 256 = 44. A whole number loses its
// fraction, so ANIMATION 2.7 stores 2.
struct TypeField {
  const char* keyword;
  void (*set)(gen_obj_type& t, const char* text);
};
// Whole numbers into 8 and 16 bits, integers into 8 bits, the rest real.
const TypeField kTypeFields[] = {
    {"CATEGORY", [](gen_obj_type& t, const char* v) { t.category = int8_t(lnd_def_whole(v)); }},
    {"ROTATION_ORDER", [](gen_obj_type& t, const char* v) { t.rotation_order = uint8_t(lnd_def_whole(v)); }},
    {"ANIMATION", [](gen_obj_type& t, const char* v) { t.animation = int16_t(lnd_def_whole(v)); }},
    {"SKIN", [](gen_obj_type& t, const char* v) { t.skin = int16_t(lnd_def_whole(v)); }},
    {"LIGHTING_MODEL", [](gen_obj_type& t, const char* v) { t.lighting_model = uint8_t(lnd_def_integer(v)); }},
    {"ENVIRONMENT_TYPE", [](gen_obj_type& t, const char* v) { t.environment_type = uint8_t(lnd_def_integer(v)); }},
    {"OUTLINE_WIDTH", [](gen_obj_type& t, const char* v) { t.outline_width = uint8_t(lnd_def_integer(v)); }},
    {"RED", [](gen_obj_type& t, const char* v) { t.red = lnd_def_real(v); }},
    {"GREEN", [](gen_obj_type& t, const char* v) { t.green = lnd_def_real(v); }},
    {"BLUE", [](gen_obj_type& t, const char* v) { t.blue = lnd_def_real(v); }},
    {"ALPHA", [](gen_obj_type& t, const char* v) { t.alpha = lnd_def_real(v); }},
    {"SCALE_X", [](gen_obj_type& t, const char* v) { t.scale_x = lnd_def_real(v); }},
    {"SCALE_Y", [](gen_obj_type& t, const char* v) { t.scale_y = lnd_def_real(v); }},
    {"SCALE_Z", [](gen_obj_type& t, const char* v) { t.scale_z = lnd_def_real(v); }},
    {"INITIAL_ANGLE_X", [](gen_obj_type& t, const char* v) { t.initial_angle_x = lnd_def_real(v); }},
    {"INITIAL_ANGLE_Y", [](gen_obj_type& t, const char* v) { t.initial_angle_y = lnd_def_real(v); }},
    {"INITIAL_ANGLE_Z", [](gen_obj_type& t, const char* v) { t.initial_angle_z = lnd_def_real(v); }},
    {"ENVIRONMENT_MAP_SCALE_X", [](gen_obj_type& t, const char* v) { t.environment_map_scale_x = lnd_def_real(v); }},
    {"ENVIRONMENT_MAP_SCALE_Y", [](gen_obj_type& t, const char* v) { t.environment_map_scale_y = lnd_def_real(v); }},
    {"ENVIRONMENT_MAP_ALPHA", [](gen_obj_type& t, const char* v) { t.environment_map_alpha = lnd_def_real(v); }},
};

}  // namespace

void lnd_def_object_type(lnd_def_line* line) {
  char* number = line->arg[0];
  lnd_def_read(line, LND_READ_WORD, number);
  lnd_def_check_number(number, line->keyword);
  const int32_t type = lnd_def_integer(number);
  // The number becomes current before its range is checked. After OBJECT_TYPE 300, the following
  // lines therefore aim at 300 and are refused, and do not change the type that was current
  // before.
  lnd_def_state_edit()->object_type = type;
  set_scales(1.0f);
  if (type < 0 || type > kLastType)
    gen_fatal_error("type number is out of range %i ( minimum 0 maximun %i )", type, kLastType);
  // Called for a number out of range as well; the object module then refuses it with a second
  // report.
  gen_obj_init_type(type, lnd_def_zone());
}

// One handler serves all the keywords of kTypeFields, and the keyword of the line picks the
// setter. A keyword without an entry would store the record back unchanged.
void lnd_def_type_field(lnd_def_line* line) {
  int32_t type;
  gen_obj_type record;
  if (!type_argument(line, LND_READ_WORD, true, &type, &record)) return;
  for (const TypeField& f : kTypeFields)
    if (gen_string_equal(f.keyword, line->keyword)) f.set(record, line->arg[0]);
  gen_obj_set_type(type, &record);
}

// The model, texture or mesh the type shows, sought by its category; a mesh
// type also gets the mesh's collision spheres.
void lnd_def_var(lnd_def_line* line) {
  // This only points at the work buffer; the name is in it once type_argument has read the line.
  const char* name = line->arg[0];
  int32_t type;
  gen_obj_type record;
  if (!type_argument(line, LND_READ_WORD, false, &type, &record)) return;
  int32_t var = -1;
  const int8_t category = record.category;
  if (category == GEN_OBJ_MDL) {
    var = gen_mdl_seek(name);
    // An unknown name is reported, but -1 is still stored as the type's var further down. Only a
    // wrong category leaves the type as it was.
    if (var < 0) gen_fatal_error("error in object type %i, mdl has not been defined -> %s", type, name);
  } else if (category == GEN_OBJ_SPRITE || category == GEN_OBJ_SPRITE_ROLL || category == GEN_OBJ_CROSSED_QUADS ||
             category == GEN_OBJ_QUAD) {
    var = gen_tex_seek(name);
    if (var < 0) gen_fatal_error("error in object type %i, texture has not been defined -> %s", type, name);
  } else if (category == GEN_OBJ_MESH && !jx_profile_is_vk()) {
    var = gen_m3d_var_seek(name);
    if (var < 0) gen_fatal_error("error in object type %i, m3d has not been defined -> %s", type, name);
    record.flags |= 1;
  } else {
    gen_fatal_error("wrong category number in object type %i", type);
    return;
  }
  record.var = var;
  // The record must be stored before spheres are added. gen_obj_add_collision changes the type's
  // stored shapes, and writing this older copy afterwards would put the previous count and pointer
  // back.
  gen_obj_set_type(type, &record);
  if (category != GEN_OBJ_MESH || var < 0) return;
  gen_m3d_var mesh{};
  gen_m3d_var_get(var, &mesh);
  if (!mesh.model || mesh.model->mesh_count < 1 || !mesh.model->meshes[0].collisions) return;
  const wbo_mesh& first = mesh.model->meshes[0];
  for (int32_t i = 0; i < first.collision_count; i++) {
    // A sphere takes four floats: x, y, z and radius. The one with index 2 starts at float 8. Only
    // the first mesh of the model is used, and the collision scales are not applied.
    const float* sphere = &first.collisions[4 * i];
    const gen_obj_collision shape{GEN_OBJ_SPHERE, sphere[0], sphere[1], sphere[2], sphere[3], 0};
    gen_obj_add_collision(type, &shape);
  }
}

void lnd_def_parameters(lnd_def_line* line) {
  const char* text = line->arg[0];
  int32_t type;
  gen_obj_type record;
  if (!type_argument(line, LND_READ_REST, false, &type, &record)) return;
  // Parameters can be set once per type, so a block already owned is not lost by being
  // overwritten. A type that received its text through COPY_TYPE_FROM counts as set too.
  if (record.parameters) {
    gen_fatal_error("The parameters of the object type %i are already inited! ->%s", type, text);
    return;
  }
  // The text sits in a work buffer that later lines reuse, so the type needs a block of its own.
  record.parameters = lnd_def_copy_text(text, "obj_type parameters");
  if (record.parameters) gen_obj_set_type(type, &record);
}

void lnd_def_collision_sphere(lnd_def_line* line) {
  char* keys = line->arg[0];
  const int32_t type = lnd_def_need_object_type(line->keyword);
  lnd_def_read(line, LND_READ_REST, keys);
  gen_obj_collision shape{GEN_OBJ_SPHERE, 0.0f, 0.0f, 0.0f, 0.0f, 0};
  // Without a radius the sphere is still added, with radius 0.
  if (gen_get_key_float(keys, "RADIOUS ", &shape.radius) < 0)
    gen_fatal_error("You have to asign a radious to the collision sphere for type %i", type);
  // The space is part of the key: "RADIOUS= 1" is not found, while "RADIOUS = 1" is. A missing
  // coordinate leaves the 0 given above.
  gen_get_key_float(keys, "X ", &shape.x);
  gen_get_key_float(keys, "Y ", &shape.y);
  gen_get_key_float(keys, "Z ", &shape.z);
  gen_get_key_int(keys, "VALUE ", &shape.value);
  const float* scale = lnd_def_state_edit()->collision_scale;
  shape.x *= scale[0];
  shape.y *= scale[1];
  shape.z *= scale[2];
  shape.radius *= scale[3];
  gen_obj_add_collision(type, &shape);
}

void lnd_def_collision_scale(lnd_def_line* line) {
  char* keys = line->arg[0];
  lnd_def_need_object_type(line->keyword);
  lnd_def_read(line, LND_READ_REST, keys);
  // Starting from 1 means that a key left out goes back to 1 and does not keep its earlier scale:
  // X = 2 followed by a line with only Y = 3 gives 1 for x and 3 for y.
  set_scales(1.0f);
  float* scale = lnd_def_state_edit()->collision_scale;
  gen_get_key_float(keys, "X ", &scale[0]);
  gen_get_key_float(keys, "Y ", &scale[1]);
  gen_get_key_float(keys, "Z ", &scale[2]);
  gen_get_key_float(keys, "RADIOUS ", &scale[3]);
}

void lnd_def_lod(lnd_def_line* line) {
  char* keys = line->arg[0];
  const int32_t type = lnd_def_need_object_type(line->keyword);
  lnd_def_read(line, LND_READ_REST, keys);
  float distance = 0.0f;
  int32_t drawn = 0;
  if (gen_get_key_float(keys, "DISTANCE ", &distance) < 0)
    gen_fatal_error("You have to asign a distance to the lod for object type %i", type);
  if (gen_get_key_int(keys, "TYPE ", &drawn) < 0)
    gen_fatal_error("You have to asign a type to the lod for object type %i", type);
  // The distance is stored squared, so 10 becomes 100. A missing key is reported, yet the level is
  // still added with 0 in its place.
  const gen_obj_lod lod{drawn, distance * distance};
  gen_obj_add_lod(type, &lod);
}

// The current type becomes a copy of another defined type: its own copy of
// the parameters text, no collision shapes or levels of detail, its own zone.
// What it owned before is freed.
void lnd_def_copy_type_from(lnd_def_line* line) {
  int32_t type;
  gen_obj_type target;
  if (!type_argument(line, LND_READ_REST, true, &type, &target)) return;
  const int32_t from = lnd_def_integer(line->arg[0]);
  // Copying a type onto itself would drop its own shapes and levels of detail, so it stops here.
  if (from == type) {
    gen_fatal_error("COPY_TYPE_FROM: the object type %i cant be copied from itself", type);
    return;
  }
  gen_obj_type source{};
  if (!gen_obj_get_type(from, &source)) return;  // out of range (reported)
  if (!source.defined) {
    gen_fatal_error("COPY_TYPE_FROM: cant copy the object type %i into %i, it is not defined", from, type);
    return;
  }
  gen_obj_type copy = source;
  copy.zone = target.zone;
  // The text is duplicated before anything of the target is released, so running out of memory
  // leaves the target whole.
  copy.parameters = source.parameters ? lnd_def_copy_text(source.parameters, "obj_type parameters") : nullptr;
  if (source.parameters && !copy.parameters) return;  // out of memory (reported)
  // These blocks still belong to the source type; keeping the pointers would give them two owners.
  copy.collision_count = 0;
  copy.collisions = nullptr;
  copy.bounding = nullptr;
  copy.lod_count = 0;
  copy.lods = nullptr;
  // The target record was read at the start and still holds the old pointers. They are released
  // only now that nothing can fail any more, and the new record then replaces them.
  lnd_def_release(target.parameters);
  lnd_def_release(target.collisions);
  lnd_def_release(target.bounding);
  lnd_def_release(target.lods);
  gen_obj_set_type(type, &copy);
}

void lnd_def_skill(lnd_def_line* line) {
  char* value = line->arg[1];
  int32_t type;
  gen_obj_type record;
  if (!type_argument(line, LND_READ_NAME, true, &type, &record)) return;
  lnd_def_read(line, LND_READ_VALUE, value);
  lnd_def_check_number(value, line->keyword);
  const int32_t k = lnd_def_integer(line->arg[0]);
  // Skills are numbered 0 to 7. The index is checked before it reaches the array, so SKILL 8 = 1
  // is reported and changes nothing.
  if (k < 0 || k > 7) {
    gen_fatal_error("wrong skill value for object type %i -> %i ( maximum %i )", type, k, 8);
    return;
  }
  record.skill[k] = lnd_def_real(value);
  gen_obj_set_type(type, &record);
}

// Sets the current type's environment map; no "need" check is made.
void lnd_def_environment_map(lnd_def_line* line) {
  char* name = line->arg[0];
  lnd_def_read(line, LND_READ_WORD, name);
  // Before the first OBJECT_TYPE this is not a valid type number, and the lookup below then ends
  // the instruction.
  const int32_t type = lnd_def_state_edit()->object_type;
  gen_obj_type record{};
  if (!gen_obj_get_type(type, &record)) return;
  record.environment_map = gen_tex_seek(name);
  if (record.environment_map < 0) {
    gen_fatal_error("Cant find environment map texture : %s", name);
    // The record is stored even when the texture is unknown, so a wrong name also removes an
    // environment map set earlier.
    record.environment_map = -1;
  }
  gen_obj_set_type(type, &record);
}
