/*
 * Derives a DirectX version and a platform number from the system version and turns them into a
 * pass or a refusal box. Control runs from the check to the version query, which settles NT
 * systems and newer 9x builds and walks the DirectX interfaces only for older 9x builds. The probe
 * steps go through one shared table of function pointers, so a replacement table must be set
 * before the check runs.
 */
#include "platform/dsp/jx_dx.h"

#include <cstring>

#include "os/os_sys.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

int sys_get_version(int* nt_family, int* major, uint32_t* build) {
  OS_VERSION_INFO v{};
  if (!os_get_version(&v)) return 0;
  *nt_family = v.nt_family;
  *major = v.major;
  *build = v.build;
  return 1;
}
// No DirectX library exists on this system: only the NT 5 path is reachable.
int none(const char*) { return 0; }
int none2(const char*, const char*) { return 0; }
int fail() { return 0; }
void nothing() {}

const JX_DX_PROBE_OPS kSystemOps = {sys_get_version, none, none2, fail, fail, fail, fail, fail, nothing};
JX_DX_PROBE_OPS g_ops = kSystemOps;

// Raises the version as each interface answers, so most early returns keep the last level reached:
// a missing DINPUT.DLL leaves 0x200. A refused cooperative level or primary surface drops it back
// to 0 instead.
void probe_9x(int32_t* version, int32_t* platform) {
  const JX_DX_PROBE_OPS& o = g_ops;
  if (!o.load_library("DDRAW.DLL")) {
    os_debug_output("Couldn't LoadLibrary DDraw\r\n");
    *version = 0;
    *platform = 0;
    return;
  }
  if (!o.get_proc("DDRAW.DLL", "DirectDrawCreate") || !o.create_ddraw()) {
    os_debug_output("Couldn't create DDraw\r\n");
    *version = 0;
    *platform = 0;
    return;
  }
  *version = 0x100;
  if (!o.query_ddraw2()) {
    os_debug_output("Couldn't QI DDraw2\r\n");
    return;
  }
  *version = 0x200;
  if (!o.load_library("DINPUT.DLL")) {
    os_debug_output("Couldn't LoadLibrary DInput\r\n");
    return;
  }
  if (!o.get_proc("DINPUT.DLL", "DirectInputCreateA")) {
    os_debug_output("Couldn't GetProcAddress DInputCreate\r\n");
    return;
  }
  *version = 0x300;
  if (!o.set_coop_normal()) {
    os_debug_output("Couldn't Set coop level\r\n");
    *version = 0;
    return;
  }
  if (!o.create_primary()) {
    os_debug_output("Couldn't CreateSurface\r\n");
    *version = 0;
    return;
  }
  if (o.query_surface3()) *version = 0x500;
}

}  // namespace

void jx_dx_set_probe_ops(const JX_DX_PROBE_OPS* ops) { g_ops = ops ? *ops : kSystemOps; }

void jx_dx_get_version(int32_t* version, int32_t* platform) {
  *version = 0;
  *platform = 0;
  int nt = 0, major = 0;
  uint32_t build = 0;
  if (!g_ops.get_version(&nt, &major, &build)) return;
  if (nt) {
    *platform = 2;
    if (major < 4) {
      *platform = 0;
    } else if (major == 4) {
      *version = 0x200;
      if (g_ops.load_library("DINPUT.DLL") && g_ops.get_proc("DINPUT.DLL", "DirectInputCreateA")) *version = 0x300;
    } else {
      *platform = 3;
      *version = 0x701;
    }
  } else {
    *platform = 1;
    // Only the low 16 bits count: 1998 gives 0x501 without loading a library, while 950 goes
    // through the probe.
    if ((build & 0xFFFF) > 1353)
      *version = 0x501;
    else
      probe_9x(version, platform);
  }
  // The early returns of probe_9x also end up here, so what the probe took is released once per
  // query.
  g_ops.release_all();
}

int jx_dx_check(JX_DX_INIT* init) {
  int32_t version = 0, platform = 0;
  jx_dx_get_version(&version, &platform);
  if (init) {
    init->version = version;
    init->platform = platform;
  }
  if (version >= 0x500 && (platform == 1 || platform == 3)) return 1;
  jx_dsp_message_box(
      "Sorry, but this program requires Direct/X 5.0 or newer to be installed on a Windows 9x or Windows 2000 system. "
      "Click Ok to exit.",
      nullptr, 0);
  return 0;
}

void jx_dx_deinit() {}
