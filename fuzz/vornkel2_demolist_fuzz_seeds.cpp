// Writes vornkel2_demolist_fuzz's seeds into the folder given: the sample
// set's demo list and lists the loader refuses or empties (no NumDemos,
// NumDemos -1, a missing Demo key, a type past 4, a negative time).
#include "fuzz/vornkel2_fuzz_seeds.h"
#include "tools/mkdata/mk_vornkel2.h"

int main(int argc, char** argv) {
  return vornkel2_fuzz::write_seeds(
      argc, argv,
      {
          {"sample", mk::vornkel2_demos_ini()},
          {"no_count", "[Demos]\r\nDemo_01=DEMOS\\ATTRACT.PCX\r\nType_01=2\r\n"},
          {"count_minus_one", "[Demos]\r\nNumDemos=-1\r\n"},
          {"missing_key", "[Demos]\r\nNumDemos=2\r\nDemo_02=DEMOS\\DEMO1.DAT\r\nType_02=4\r\nTime_02=300\r\n"},
          {"type_five", "[Demos]\r\nNumDemos=1\r\nDemo_01=DEMOS\\DEMO1.DAT\r\nType_01=5\r\n"},
          {"negative_time", "[Demos]\r\nNumDemos=2\r\nDemo_01=DEMOS\\ATTRACT.FLC\r\nType_01=3\r\nTime_01=-9\r\n"
                            "Demo_02=DEMOS\\DEMO2.DAT\r\nType_02=4\r\nTime_02=9999998\r\n"},
      });
}
