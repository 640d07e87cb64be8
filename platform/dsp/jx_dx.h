// jx_dx: the start-up check that the system can run the games.
//
// The probe asks the system for its version and, on the old 9x family, walks
// the DirectX interfaces each release added. Here the system answers as an
// NT-family release 5 or later: version 0x701, platform 3, and the check passes
// without touching any DirectX library. The probe's steps go through a table of
// operations that tests replace to drive the refusal paths.
#pragma once
#include <cstdint>

struct JX_DX_INIT {
  int32_t verbose;   // not read
  int32_t version;   // out: 0, 0x100, 0x200, 0x300, 0x500, 0x501 or 0x701
  int32_t platform;  // out: 0 unknown, 1 Windows 9x, 2 NT 4, 3 NT 5 or later
};

// Returns 1 when the version is at least 0x500 on platform 1 or 3; otherwise
// shows the refusal box and returns 0.
int jx_dx_check(JX_DX_INIT* init);
void jx_dx_get_version(int32_t* version, int32_t* platform);
void jx_dx_deinit();

// The system services the probe uses; each returns 1 on success.
struct JX_DX_PROBE_OPS {
  int (*get_version)(int* nt_family, int* major, uint32_t* build);
  int (*load_library)(const char* name);
  int (*get_proc)(const char* library, const char* symbol);
  int (*create_ddraw)();
  int (*query_ddraw2)();
  int (*set_coop_normal)();
  int (*create_primary)();
  int (*query_surface3)();
  void (*release_all)();  // every object and library taken
};
// Replaces the probe's operations (copied); null restores this system's.
void jx_dx_set_probe_ops(const JX_DX_PROBE_OPS* ops);
