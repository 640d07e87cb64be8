/*
 * Runs the DirectX check once on the built-in operations and then on a table of scripted systems.
 * The scripted operations read one global script when they are called, so each case installs its
 * script before the check. Boxes land in a message box sink, from which the test tells a silent
 * pass from a refusal.
 */
#include "platform/dsp/jx_dx.h"

#include <gtest/gtest.h>

#include <string>

#include "os/os_test.h"
#include "os/os_window.h"

namespace {

// A scripted system for the probe: which steps answer.
struct Script {
  // The defaults describe a 9x system, build 950, on which every step succeeds; a case changes
  // only what it needs to differ.
  int nt = 0, major = 4;
  uint32_t build = 950;
  bool ddraw = true, create = true, dd2 = true, dinput = true, coop = true, surface = true, surface3 = true;
  int released = 0;
} g_script;

// The lambdas capture nothing, since only such lambdas convert to the plain function pointers of
// the table; their answers come from g_script instead.
JX_DX_PROBE_OPS scripted_ops() {
  JX_DX_PROBE_OPS o{};
  o.get_version = [](int* nt, int* major, uint32_t* build) {
    *nt = g_script.nt;
    *major = g_script.major;
    *build = g_script.build;
    return 1;
  };
  // Any name other than DDRAW.DLL gets the DirectInput answer.
  o.load_library = [](const char* n) {
    return int(std::string(n) == "DDRAW.DLL" ? g_script.ddraw : g_script.dinput);
  };
  o.get_proc = [](const char*, const char*) { return 1; };
  o.create_ddraw = [] { return int(g_script.create); };
  o.query_ddraw2 = [] { return int(g_script.dd2); };
  o.set_coop_normal = [] { return int(g_script.coop); };
  o.create_primary = [] { return int(g_script.surface); };
  o.query_surface3 = [] { return int(g_script.surface3); };
  o.release_all = [] { g_script.released++; };
  return o;
}

const char* kRefusal =
    "Sorry, but this program requires Direct/X 5.0 or newer to be installed on a Windows 9x or Windows 2000 "
    "system. Click Ok to exit.";

TEST(DxCheck, ThisSystemPassesAsAnNtFiveSystem) {
  jx_dx_set_probe_ops(nullptr);
  // The -1 values can't be results, so the expectations below prove that the check wrote both
  // fields.
  JX_DX_INIT init{0, -1, -1};
  EXPECT_EQ(jx_dx_check(&init), 1);
  EXPECT_EQ(init.version, 0x701);
  EXPECT_EQ(init.platform, 3);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST(DxCheck, ProbeTable) {
  struct Case {
    const char* name;
    Script script;
    int version, platform, passes;
  };
  Script nt4;
  nt4.nt = 1;
  Script nt4_no_dinput = nt4;
  nt4_no_dinput.dinput = false;
  Script win98;
  win98.build = 1998;
  Script win95_dx5;
  Script win95_dx3;
  win95_dx3.surface3 = false;
  Script no_ddraw;
  no_ddraw.ddraw = false;
  Script no_dd2;
  no_dd2.dd2 = false;
  Script no_coop;
  no_coop.coop = false;
  Script nt3;
  nt3.nt = 1;
  nt3.major = 3;
  const Case cases[] = {
      {"NT 4 with DirectInput", nt4, 0x300, 2, 0},
      {"NT 4 without DirectInput", nt4_no_dinput, 0x200, 2, 0},
      {"NT 3", nt3, 0, 0, 0},
      {"Windows 98", win98, 0x501, 1, 1},
      {"Windows 95 with DirectX 5", win95_dx5, 0x500, 1, 1},
      {"Windows 95 with DirectX 3", win95_dx3, 0x300, 1, 0},
      {"no DDRAW.DLL", no_ddraw, 0, 0, 0},
      {"no IDirectDraw2", no_dd2, 0x100, 1, 0},
      {"cooperative level refused", no_coop, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // Copying the whole script also sets the release counter back to 0, which the count of exactly
    // 1 below relies on.
    g_script = c.script;
    JX_DX_PROBE_OPS ops = scripted_ops();
    jx_dx_set_probe_ops(&ops);
    os_msgbox_sink_clear();
    JX_DX_INIT init{};
    EXPECT_EQ(jx_dx_check(&init), c.passes) << c.name;
    EXPECT_EQ(init.version, c.version) << c.name;
    EXPECT_EQ(init.platform, c.platform) << c.name;
    EXPECT_EQ(g_script.released, 1) << c.name;
    auto log = os_msgbox_sink_log();
    if (c.passes) {
      EXPECT_TRUE(log.empty()) << c.name;
    } else {
      // Must stop the test on a wrong count, as log[0] is read next.
      ASSERT_EQ(log.size(), 1u) << c.name;
      EXPECT_EQ(log[0].text, kRefusal);
      EXPECT_TRUE(log[0].caption_was_null);
    }
  }
  jx_dx_set_probe_ops(nullptr);
}

}  // namespace
