// The MP3 play list and its minimal-standard generator.
#include <cstring>

#include "os/os_sys.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "sound/jx_snd_local.h"

namespace {

// Kept from 1 to 2^31 - 1.
uint32_t g_minstd = 1;

// Compares from each position in turn, folding a-z to upper case, so "a.mp3" matches. The ending
// may stand anywhere in the line; text after it does not matter.
bool names_an_mp3(const char* line) {
  for (const char* p = line; *p; ++p) {
    const char* s = ".MP3";
    const char* q = p;
    while (*s && *q && (*q == *s || (*q >= 'a' && *q <= 'z' && *q - 32 == *s))) ++q, ++s;
    if (!*s) return true;
  }
  return false;
}

// Room for one more name; false (after a box) when the list cannot grow.
bool make_room() {
  if (g_snd.list_count < g_snd.list_capacity) return true;
  const bool first = g_snd.list == nullptr;
  const int32_t capacity = g_snd.list_capacity + 10;
  void* p = jx_mem_realloc(g_snd.list, int32_t(capacity * sizeof(JX_SND_LIST_ENTRY)));
  // The list and its capacity change only after success, so the names read so far stay in use.
  if (!p) {
    jx_dsp_message_box("MP3 List buffer reallocation error", "MP3 List truncated", OS_MB_OK);
    return false;
  }
  if (g_snd.config && g_snd.config->verbose)
    jx_mem_name(p, first ? "MP3 Filename Array" : "MP3 Filename Array Reallocated");
  g_snd.list = static_cast<JX_SND_LIST_ENTRY*>(p);
  g_snd.list_capacity = capacity;
  return true;
}

}  // namespace

// Appends to the names already there and returns the new total, not the number added.
int32_t jx_snd_mp3_list_load(const char* list_file) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  if (!g_snd.inited || !list_file || !(jx_io_exists(list_file, JX_IO_EXISTS_DISK) & JX_IO_EXISTS_DISK)) return 0;
  JX_FILE* f = jx_io_fopen(list_file, "rb");
  if (!f) return jx_snd_error(JX_SND_ERR_NO_LIST);
  char line[254];
  while (jx_io_fgets(line, sizeof line, f)) {
    if (!line[0] || line[0] == '#' || !names_an_mp3(line)) continue;
    // A list that cannot grow ends the reading but keeps its names, and the file is still closed
    // below.
    if (!make_room()) break;
    const int32_t length = int32_t(strlen(line));
    char* copy = static_cast<char*>(jx_mem_malloc(length + 1));
    if (!copy) break;
    memcpy(copy, line, size_t(length) + 1);
    g_snd.list[g_snd.list_count++] = JX_SND_LIST_ENTRY{0, copy};
  }
  jx_io_fclose(f);
  return g_snd.list_count;
}

int jx_snd_mp3_list_start(int32_t first, int32_t random) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  if (!g_snd.inited) return 0;
  // Holds the index before the wanted one, because the next step adds 1: first = 3 stores 2, and
  // index 3 comes next. Zero, negative or too large values begin at index 0.
  g_snd.list_index = (first > 0 && first < g_snd.list_count) ? first - 1 : -1;
  // A seed of 0 selects list order.
  g_snd.list_seed = random == 1 ? os_tick_count() : 0;
  return 1;
}

const char* jx_snd_mp3_list_next() {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  const int32_t count = g_snd.list_count;
  if (count <= 0) return nullptr;
  int32_t index;
  if (g_snd.list_seed == 0) {
    index = (g_snd.list_index + 1) % count;
  } else {
    // The list draws from its own seed without disturbing the program's.
    const uint32_t kept = minstd_get_seed();
    minstd_seed(g_snd.list_seed);
    index = int32_t(minstd_next_mod(uint32_t(count)));
    g_snd.list_seed = minstd_get_seed();
    minstd_seed(kept);
    // A count above list_round means the name has had its turn. With counts 1, 0, 1, round 0 and a
    // draw of 2, the search passes index 0 and takes 1. Coming back to the draw means all have had
    // their turn, so a new round begins with it.
    if (g_snd.list[index].play_count > g_snd.list_round) {
      int32_t i = (index + 1) % count;
      while (i != index && g_snd.list[i].play_count > g_snd.list_round) i = (i + 1) % count;
      if (i == index)
        ++g_snd.list_round;
      else
        index = i;
    }
  }
  g_snd.list[index].play_count++;
  g_snd.list_index = index;
  return g_snd.list[index].name;
}

void jx_snd_mp3_list_free() {
  // The names go first, while the array that holds them still exists.
  for (int32_t i = 0; i < g_snd.list_count; ++i) jx_mem_free(g_snd.list[i].name);
  if (g_snd.list) jx_mem_free(g_snd.list);
  g_snd.list = nullptr;
  g_snd.list_count = g_snd.list_capacity = 0;
  g_snd.list_index = -1;
  g_snd.list_round = 0;
  g_snd.track_wanted = 1;
}

// state x 16807 mod (2^31 - 1) in 32-bit arithmetic: the state is split into
// 16-bit halves, and each sum past 2^31 - 1 folds its top bit back in.
uint32_t minstd_next() {
  // The largest product, 16807 * 65535, is 1101446745, so neither half overflows.
  uint32_t low = 16807 * (g_minstd & 0xFFFF);
  const uint32_t high = 16807 * (g_minstd >> 16);
  low += (high & 0x7FFF) << 16;
  // 2^31 leaves 1 when divided by 2^31 - 1, so dropping that bit is made good by adding 1. The
  // bits added from high below count as ones for the same reason.
  if (low > 0x7FFFFFFF) low = (low & 0x7FFFFFFF) + 1;
  low += high >> 15;
  if (low > 0x7FFFFFFF) low = (low & 0x7FFFFFFF) + 1;
  g_minstd = low;
  return low;
}

// With n = 0 nothing is drawn and the state stays as it is.
uint32_t minstd_next_mod(uint32_t n) { return n ? minstd_next() % n : 0; }

// 0 becomes 1; other seeds keep their low 31 bits (a state of 0 would stay 0).
void minstd_seed(uint32_t seed) {
  g_minstd = seed & 0x7FFFFFFF;
  if (g_minstd == 0) g_minstd = 1;
}

uint32_t minstd_get_seed() { return g_minstd; }
