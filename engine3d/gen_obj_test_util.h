// Helpers of the object module's tests: type records read and written
// whole, and object records made as a create makes them.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"

namespace gen_obj_test {

inline gen_obj_type type(int32_t n) {
  gen_obj_type t{};
  gen_obj_get_type(n, &t);
  return t;
}
inline void set_type(int32_t n, const gen_obj_type& t) { gen_obj_set_type(n, &t); }
// A type of the category showing var (defined on first use).
inline void define(int32_t n, int8_t category, int32_t var) {
  if (!type(n).defined) gen_obj_init_type(n, 0);
  gen_obj_type t = type(n);
  t.category = category;
  t.var = var;
  set_type(n, t);
}
// A live record of the type at a place, as a create makes it (not in the pool).
inline gen_obj_object at(int32_t t, double x, double y, double z) {
  gen_obj_object o{};
  o.in_use = 1;
  gen_obj_assign_type_to_object(t, &o);
  o.x = x;
  o.y = y;
  o.z = z;
  return o;
}

}  // namespace gen_obj_test
