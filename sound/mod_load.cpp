// S3M loading: the file image is read through one bounded reader, checked
// against the file's size (orders, parapointers, pattern walks and sample data
// must lie inside it) and converted into the player's module format: a song
// record carrying the tracker version's quirks, 8-bit signed samples, and per
// pattern 32 channel tracks of delta-timed events. Every block is provisional
// in the caller's pool until the conversion succeeds.
#include <algorithm>
#include <iterator>

#include "platform/io/jx_io.h"
#include "sound/mod_local.h"

namespace {

// The fixed part ends with the 32 channel settings at 0x40-0x5F, so the order list starts right at
// this offset.
constexpr uint32_t HEADER_SIZE = 0x60;
constexpr uint32_t INSTRUMENT_FIELDS = 0x24;  // type to C4 speed
// Applied by mod_load_file only; a caller of mod_convert_s3m passes whatever size its image has.
constexpr uint32_t MAX_FILE = 64u << 20;
constexpr uint32_t MAX_INSTRUMENTS = 256;  // cells name instruments 1-255
constexpr uint32_t MAX_PATTERNS = 256;     // orders name patterns 0-253
constexpr uint32_t DEFAULT_TEMPO = 125;
constexpr uint32_t DEFAULT_C4SPEED = 8363;
// Command numbers are letter positions, A = 1, so G is 7, L is 12, S is 19 and X is 24. 254 is a
// value of the note byte alone, while 255 means "nothing here" for notes, volumes and commands.
constexpr uint8_t NOTE_CUT = 254, NONE = 255, CMD_S = 19, CMD_G = 7, CMD_L = 12, CMD_X = 24;

// A little-endian cursor that never passes `size`. `bad` is sticky: after one failed read the
// integer reads return 0 and every later check fails, so a run of fields can be read first and
// tested once. `pos` never exceeds `size`, which `has` relies on.
struct Reader {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos = 0;
  bool bad = false;
  // Takes 64 bits so that a scaled offset cannot wrap before the test. An offset equal to `size`
  // is accepted, since it is a valid end position, so a caller that goes on to use r.data directly
  // must also ask `has`.
  bool at(uint64_t offset) {
    if (bad || offset > size) return !(bad = true);
    pos = uint32_t(offset);
    return true;
  }
  // Counts from the current position, not from the start of the file, and only asks: a false
  // answer does not set `bad`.
  bool has(uint64_t n) const { return !bad && n <= uint64_t(size) - pos; }
  // On failure the position stays where it was; the caller sees null and the reader turns bad.
  const uint8_t* take(uint32_t n) {
    if (!has(n)) {
      bad = true;
      return nullptr;
    }
    const uint8_t* p = data + pos;
    pos += n;
    return p;
  }
  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? uint16_t(p[0] | p[1] << 8) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
  }
};

// Effect-memory groups per compatibility level, as effect letters.
const char* const kMemoryGroups[3][14] = {
    {"DEFJQRS", "G", "HU"},
    {"DEFIJQRS", "G", "HU", "O"},
    {"D", "EFG", "HU", "I", "J", "N", "O", "P", "Q", "R", "S", "T", "W", "Y"},
};
// Indexed by level - 1. Rows with fewer than 14 groups end in null pointers, so loops over
// kMemoryGroups must stop at this count.
const uint8_t kGroupCounts[3] = {3, 4, 14};

// The defaults mean "nothing": 255 for note, volume and command, but 0 for the instrument, which
// cells number from 1. A cell still at its defaults is dropped by emit_row.
struct Cell {
  uint8_t note = NONE, instrument = 0, volume = NONE, command = NONE, info = 0;
  uint8_t tag = 0;  // for notes below 254
};

// Writes (or, without a buffer, measures) the tracks of one pattern.
struct Emitter {
  // While these are null, `byte` only counts. convert_pattern sets them after the first pass, so
  // both passes run the same code and agree on every length.
  uint8_t* out[32] = {};
  uint32_t length[32] = {};
  // The row of each channel's latest event. A track stores row differences: events on rows 1, 3
  // and 3 get deltas 1, 2 and 0.
  uint32_t last_row[32] = {};
  uint32_t channel = 0, row = 0;

  void byte(uint8_t b) {
    if (out[channel]) out[channel][length[channel]] = b;
    ++length[channel];
  }
  // Five bytes (delta, prefix, code, tag, duration), then the parameter, low byte first. The
  // parameter size is split over bit 7 of the code and bit 7 of the tag, so both values must stay
  // below 128. Sizes 0, 1 and 2 are stored as they are and 4 as 3: a 4-byte parameter sets both
  // bits, a 2-byte one only the tag's.
  void event(uint8_t prefix, uint8_t code, uint8_t tag, uint8_t duration, uint32_t param, uint8_t bytes) {
    byte(uint8_t(row - last_row[channel]));
    last_row[channel] = row;
    uint8_t size = bytes == 4 ? 3 : bytes;
    byte(prefix);
    byte(uint8_t(code | (size & 1) << 7));
    byte(uint8_t(tag | (size & 2) << 6));
    byte(duration);
    for (uint8_t i = 0; i < bytes; ++i) byte(uint8_t(param >> (8 * i)));
  }
  // A one-byte parameter that is left out when it is 0.
  void simple(uint8_t prefix, uint8_t code, uint8_t duration, uint32_t param) {
    // Values from 256 up take two bytes: 256 is written as 0, 1.
    event(prefix, code, 0, duration, param, param == 0 ? 0 : param < 256 ? 1 : 2);
  }
};

// Converts one image. The steps run in the order mod_convert_s3m calls them: read_header fills the
// counts, table offsets and channel layout that all later steps use, and build_module makes the
// pointer arrays they fill. A step that fails just returns false; nothing is released here,
// because the caller rolls the pool back.
struct Converter {
  Converter(const uint8_t* image, uint32_t size, uint8_t m, MOD_POOL* p) : r{image, size}, mode(m), pool(p) {}
  Reader r;
  uint8_t mode;
  MOD_POOL* pool;
  uint16_t order_count = 0, instrument_count = 0, pattern_count = 0, file_flags = 0, version = 0, sample_format = 0;
  uint8_t global_volume = 0, speed = 0, tempo = 0, master = 0;
  uint8_t settings[32] = {};
  uint32_t orders_at = 0, instrument_pointers_at = 0, pattern_pointers_at = 0, pan_table_at = 0;
  // 1 to 3, from the tracker version. It selects the memory groups, channel layout, frequency
  // range and default pans.
  uint8_t level = 1;
  // The S3M channels feeding each channel, in order (a channel feeds one at most).
  uint8_t feeds[32][32] = {};
  uint8_t feed_count[32] = {};
  uint32_t feed_mask[32] = {};  // the same as bits
  // Filled anew by emit_row for each channel; emit_channel may change these copies.
  Cell gathered[32];  // one channel's cells of the row being emitted
  mod_module* module = nullptr;

  template <typename T>
  T* take(uint64_t bytes) {
    // The limit keeps the cast to 32 bits exact. A request for 0 bytes becomes one byte, so null
    // means failure and nothing else.
    if (bytes > 0x7FFFFFF0) return nullptr;
    // The final 1 makes the block provisional: a rollback drops it, a commit keeps it.
    void* p = mod_pool_alloc(pool, uint32_t(bytes ? bytes : 1), alignof(T) < 4 ? 4 : alignof(T), 1);
    // Later steps count on zeroed memory: an empty track keeps null data and length 0, and fields
    // nobody sets, such as first_count, stay 0.
    if (p) std::memset(p, 0, size_t(bytes ? bytes : 1));
    return static_cast<T*>(p);
  }

  // read_header calls this at most once for each S3M channel, so one channel's list never passes
  // 32 entries.
  void add_feed(uint32_t channel, uint32_t s3m_channel) {
    feeds[channel][feed_count[channel]++] = uint8_t(s3m_channel);
    feed_mask[channel] |= 1u << s3m_channel;
  }
  bool read_header();
  bool build_module();
  bool build_song();
  bool build_instruments();
  bool build_patterns();
  bool convert_pattern(uint32_t index, mod_track* tracks);
  void emit_row(Emitter& e, Cell (&cells)[32], uint32_t written);
  void emit_channel(Emitter& e, Cell* cells, int n);
  bool build_bus_group();
};

bool Converter::read_header() {
  // With these 0x60 bytes present, none of the fixed-offset reads below can fail.
  if (!r.at(0) || !r.has(HEADER_SIZE)) return false;
  r.at(0x20);
  order_count = r.u16();
  instrument_count = r.u16();
  pattern_count = r.u16();
  file_flags = r.u16();
  version = r.u16();
  sample_format = r.u16();
  r.at(0x30);
  global_volume = std::min<uint8_t>(r.u8(), 64);
  speed = r.u8();
  tempo = r.u8();
  master = r.u8();
  r.at(0x40);
  for (uint8_t& s : settings) s = r.u8();
  if (instrument_count > MAX_INSTRUMENTS || pattern_count > MAX_PATTERNS) return false;
  // 0x1300 and 0x1301 give level 1, 0x1320 level 2, 0x1400 level 3.
  level = version < 0x1310 ? 1 : version < 0x1400 ? 2 : 3;
  orders_at = HEADER_SIZE;
  // The tables follow each other without gaps. With 4 orders, 2 instruments and 3 patterns they
  // start at 0x60, 0x64, 0x68 and 0x6E.
  instrument_pointers_at = orders_at + order_count;
  pattern_pointers_at = instrument_pointers_at + 2u * instrument_count;
  pan_table_at = pattern_pointers_at + 2u * pattern_count;
  uint32_t end = pan_table_at + (version >= 0x1320 ? 32 : 0);
  // `has` counts from the position, hence the move back to 0. This one check covers the orders,
  // both pointer tables and the pan table; the build steps index them through r.data with no test
  // of their own.
  if (!r.at(0) || !r.has(end)) return false;
  // Channel layout: at levels 1-2 the enabled S3M channels of one type merge
  // into the channel of that type (31 stays empty); at level 3 they map 1:1.
  for (uint32_t i = 0; i < 32; ++i) {
    // At level 3 a disabled channel is kept and build_song flags it. Below that, a setting of 128
    // or more feeds nothing, and two channels that both hold setting 0 end up in channel 0.
    if (level == 3)
      add_feed(i, i);
    else if (settings[i] < 128 && (settings[i] & 31) < 31)
      add_feed(settings[i] & 31u, i);
  }
  return !r.bad;
}

bool Converter::build_module() {
  uint32_t tracks = uint32_t(pattern_count) * MOD_CHANNELS_PER_PATTERN;
  // One block holds the module and, behind it, the pointers to the instruments, the tracks and the
  // one bus group. mod_free therefore releases the arrays together with the module.
  uint64_t bytes = sizeof(mod_module) + sizeof(void*) * (uint64_t(instrument_count) + tracks + 1);
  module = take<mod_module>(bytes);
  if (!module) return false;
  auto** pointers = reinterpret_cast<void**>(module + 1);
  module->instruments = reinterpret_cast<mod_instrument**>(pointers);
  module->tracks = reinterpret_cast<mod_track**>(pointers + instrument_count);
  module->bus_groups = reinterpret_cast<mod_bus_group**>(pointers + instrument_count + tracks);
  module->instrument_count = instrument_count;
  module->track_count = tracks;
  module->bus_group_count = 1;
  module->name = take<mod_song_name>(sizeof(mod_song_name));
  if (!module->name) return false;
  // The title is the first 28 bytes of the file, within the header already checked.
  std::memcpy(module->name->name, r.data, 28);
  return true;
}

// One block again: the song record, 32 bytes each of volumes, pans and flags (the 96), two bytes
// per order, then the memory table.
bool Converter::build_song() {
  uint32_t groups = kGroupCounts[level - 1];
  uint32_t table = 1;
  // Must match the bytes written at the end of this function: one for the group count, two per
  // group, two per letter. Level 1 has groups of 7, 1 and 2 letters: 1 + 16 + 4 + 6 = 27.
  for (uint32_t g = 0; g < groups; ++g) table += 2 + 2 * uint32_t(std::strlen(kMemoryGroups[level - 1][g]));
  uint64_t bytes = sizeof(mod_song) + 96 + 2ull * order_count + table;
  auto* song = take<mod_song>(bytes);
  if (!song) return false;
  module->song = song;
  uint8_t* tail = reinterpret_cast<uint8_t*>(song + 1);
  song->channel_volumes = tail;
  song->channel_pans = tail + 32;
  song->channel_flags = tail + 64;
  song->orders = reinterpret_cast<int16_t*>(tail + 96);
  song->memory_table = tail + 96 + 2 * order_count;
  song->memory_table_size = table;

  bool amiga = file_flags & 0x10;
  // Bit 7 of the master byte is the stereo switch, used for flags_c below; only the low seven bits
  // are volume.
  song->master_volume = master & 127;
  song->mix_volume = 128;
  // The file's 0-64 becomes 0-128, the scale used for volumes throughout the module.
  song->global_volume = uint8_t(global_volume * 2);
  song->subticks_per_row = uint16_t(speed * 6);
  // A tempo of 0 cannot time a tick: it plays at the format's default.
  song->tick_duration = 600000000u / (tempo ? tempo : DEFAULT_TEMPO);
  song->separation = 128;
  song->restart_order = 0;
  // The Amiga bit is tested first, so such a song gets 64 even at level 3.
  song->flags_a = uint8_t(((file_flags & 1) ? 0 : MOD_A_NORMAL_VIBRATO) | (amiga ? 64 : level == 3 ? 32 : 0));
  // Volume slides are slow unless the file asks for fast ones; version 0x1300 is always treated as
  // fast.
  bool slow = !(file_flags & 0x40) && version != 0x1300;
  song->flags_b = uint8_t(17 | (level < 3 ? MOD_B_CHANNEL_INSTRUMENT : 0) | (slow ? MOD_B_SLOW_SLIDES : 0));
  uint8_t rule = level == 3 ? 16 : mode == 1 ? 0 : 8;
  song->flags_c = uint8_t(((master & 128) ? MOD_C_STEREO : 0) | 4 | rule | level << 5);
  song->offset_rule = mode == 0 ? 2 : 1;
  song->order_count = order_count;
  song->last_channel = 31;
  // Amiga limits win over the level; otherwise levels 1-2 get a range that depends on the load
  // mode, and level 3 is unlimited.
  if (amiga) {
    song->freq_low = 1068288;
    song->freq_high = 8088576;
  } else if (level < 3) {
    song->freq_low = mode == 0 ? 111360 : 110848;
    song->freq_high = mode == 0 ? 57265920 : 57267712;
  } else {
    song->freq_low = 0;
    song->freq_high = 0xFFFFFFFF;
  }
  for (uint32_t c = 0; c < 32; ++c) {
    song->channel_volumes[c] = 128;
    // Below level 3, channels 0-7 are left, 8-15 right and the rest centred at 64. Mode 0 puts the
    // sides hard at 0 and 128, the other modes at 24 and 96.
    song->channel_pans[c] = level == 3 ? 64 : c < 8 ? (mode == 0 ? 0 : 24) : c < 16 ? (mode == 0 ? 128 : 96) : 64;
    song->channel_flags[c] = level == 3 && settings[c] >= 128 ? 48 : 16;
  }
  if (version >= 0x1320) {
    const uint8_t* pans = r.data + pan_table_at;
    for (uint32_t i = 0; i < 32; ++i) {
      // Bit 5 marks an entry as in use; the low four bits are the pan in steps of 8, so 5 becomes
      // 40. If several S3M channels feed one channel, the highest-numbered one with a used entry
      // decides, being written last.
      if (!(pans[i] & 32)) continue;
      for (uint32_t c = 0; c < 32; ++c)
        if (std::find(feeds[c], feeds[c] + feed_count[c], i) != feeds[c] + feed_count[c]) song->channel_pans[c] = uint8_t((pans[i] & 15) * 8);
    }
  }
  for (uint32_t i = 0; i < order_count; ++i) {
    uint8_t o = r.data[orders_at + i];
    // The marker bytes become negative so that they cannot be taken for pattern numbers: 254
    // (skip) is -2, 255 (end) is -1.
    song->orders[i] = o == 254 ? -2 : o == 255 ? -1 : int16_t(o);
  }
  // Layout: the group count, then for each group its length and a 0, followed by an effect code
  // and a 0 per letter.
  uint8_t* m = song->memory_table;
  *m++ = uint8_t(groups);
  for (uint32_t g = 0; g < groups; ++g) {
    const char* letters = kMemoryGroups[level - 1][g];
    size_t n = std::strlen(letters);
    *m++ = uint8_t(n);
    *m++ = 0;
    for (size_t k = 0; k < n; ++k) {
      *m++ = mod_fx(letters[k]);
      *m++ = 0;
    }
  }
  return true;
}

bool Converter::build_instruments() {
  if (instrument_count == 0) return true;
  // All records share one block, which mod_free releases through instruments[0].
  auto* records = take<mod_instrument>(sizeof(mod_instrument) * instrument_count);
  if (!records) return false;
  for (uint32_t i = 0; i < instrument_count; ++i) {
    mod_instrument& ins = records[i];
    module->instruments[i] = &ins;
    // These defaults remain for entries without a sample; MOD_NO_INSTRUMENT is what tells them
    // apart.
    ins.number = MOD_NO_INSTRUMENT;
    ins.volume = 128;
    ins.c4speed = DEFAULT_C4SPEED;
    ins.global_volume = 128;
    // Parapointers count 16-byte units: 0x0012 stands for offset 0x120.
    uint32_t at = uint32_t(r.data[instrument_pointers_at + 2 * i] | r.data[instrument_pointers_at + 2 * i + 1] << 8) * 16;
    if (!r.at(at) || !r.has(1)) return false;
    if (r.data[at] != 1) continue;  // AdLib and empty instruments hold no sample
    // `has` still measures from the record's start here, as the type byte was read without moving
    // the position.
    if (!r.has(INSTRUMENT_FIELDS)) return false;
    r.at(at + 0x0D);
    // The 24-bit segment keeps its high byte first and then the low word: bytes 01 34 12 give
    // 0x11234, file offset 0x112340.
    uint32_t segment = uint32_t(r.u8()) << 16;
    segment |= r.u16();
    uint32_t length = r.u32(), loop_begin = r.u32(), loop_end = r.u32();
    uint8_t volume = r.u8();
    r.at(at + 0x1F);
    uint8_t flags = r.u8();
    uint32_t c4 = r.u32();
    bool sixteen = flags & 4;
    ins.number = uint16_t(i);
    ins.volume = uint8_t(std::min<uint8_t>(volume, 64) * 2);
    ins.c4speed = c4 ? c4 : DEFAULT_C4SPEED;  // a C4 speed of 0 would make every note silent
    ins.length = length;
    // Loop points stay inside the sample, begin before end; an empty loop
    // plays as no loop.
    ins.loop_end = std::min(loop_end, length);
    ins.loop_begin = std::min(loop_begin, ins.loop_end);
    bool loops = (flags & 1) && ins.loop_begin < ins.loop_end;
    ins.flags = uint16_t(MOD_INSTRUMENT_BASE | (loops ? MOD_INSTRUMENT_LOOP : 0));
    // The instrument keeps its number but its data stays null.
    if (length == 0) continue;
    // Computed in 64 bits: a 16-bit length of 0x80000002 would otherwise double to 4 and pass the
    // check below.
    uint64_t bytes = uint64_t(length) * (sixteen ? 2 : 1);
    if (!r.at(uint64_t(segment) * 16) || !r.has(bytes)) return false;
    auto* data = take<int8_t>(length);
    if (!data) return false;
    const uint8_t* src = r.data + r.pos;
    // Format 2 stores unsigned samples. Adding 128 modulo 256 moves 0 to -128 and 128 to 0.
    uint8_t flip = sample_format == 2 ? 128 : 0;
    // Only the high byte of a 16-bit sample is kept, the second of each pair, so the sign flip
    // works the same for both widths.
    for (uint32_t k = 0; k < length; ++k) data[k] = int8_t(uint8_t(src[sixteen ? 2 * k + 1 : k] + flip));
    ins.data = data;
  }
  return true;
}

// Writes one row of the channel set in `e`. First comes an early copy of the last S command, then
// the notes, instruments and volumes in cell order, then one effect. G and L cells are left to
// that last step, because their note is a slide target carried as a parameter and must not start a
// voice.
void Converter::emit_channel(Emitter& e, Cell* cells, int n) {
  // A note delay holds back the notes of the cells before it.
  for (int k = n - 1; k >= 0; --k)
    if (cells[k].command == CMD_S && cells[k].info >> 4 == 0xD)
      for (int j = 0; j < k; ++j) cells[j].note = NONE, cells[j].instrument = 0;
  for (int k = n - 1; k >= 0; --k)
    if (cells[k].command == CMD_S) {
      // Puts the S info ahead of the row's notes. If S is also the last command, it is written
      // again below as an ordinary effect.
      e.simple(MOD_EV_CURRENT_VOICE, MOD_EV_EARLY_S, 1, cells[k].info);
      break;
    }
  auto volume = [&](const Cell& c) {
    // Uses `event`, not `simple`, because volume 0 is a real value and its byte must be written.
    if (c.volume != NONE) e.event(MOD_EV_CURRENT_VOICE, MOD_EV_VOLUME, 0, 0, c.volume * 2u, 1);
  };
  auto instrument = [&](const Cell& c) {
    // Cells number instruments from 1 and the module from 0, so instrument 1 is written as a 0
    // byte.
    if (c.instrument) e.event(MOD_EV_CURRENT_VOICE, MOD_EV_INSTRUMENT, 0, 0, c.instrument - 1u, 1);
  };
  for (int k = 0; k < n; ++k) {
    const Cell& c = cells[k];
    if (c.command == CMD_G || c.command == CMD_L) continue;
    if (c.note < NOTE_CUT) {
      if (c.instrument) {
        bool vol = c.volume != NONE;
        // Instrument and volume fit in one parameter, instrument in the low byte: instrument 1 at
        // volume 32 gives the bytes 0, 64.
        e.event(MOD_EV_ALL_VOICES, MOD_EV_NOTE_ON, c.tag, 0, (c.instrument - 1u) | (vol ? c.volume * 2u << 8 : 0),
                vol ? 2 : 1);
      } else {
        // The first parameter byte would be read as an instrument, so without one the volume needs
        // an event of its own.
        e.event(MOD_EV_ALL_VOICES, MOD_EV_NOTE_ON, c.tag, 0, 0, 0);
        volume(c);
      }
      continue;
    }
    if (c.note == NOTE_CUT) e.event(MOD_EV_CURRENT_VOICE, MOD_EV_NOTE_OFF, 0, 0, 0, 0);
    instrument(c);
    volume(c);
  }
  for (int k = n - 1; k >= 0; --k) {
    const Cell& c = cells[k];
    if (c.command == NONE) continue;
    uint8_t code = uint8_t(MOD_EV_EFFECT + c.command);
    if (c.command == CMD_G || c.command == CMD_L) {
      // The target is stored as tag + 1 so that 0 can mean "no note": tag 62 becomes 63.
      uint32_t note = c.note < NOTE_CUT ? c.tag + 1u : 0;
      if (c.instrument)
        e.event(MOD_EV_CURRENT_VOICE, code, 0, 1, c.info | note << 8 | uint32_t(c.instrument) << 16, 4);
      else if (note)
        e.event(MOD_EV_CURRENT_VOICE, code, 0, 1, c.info | note << 8, 2);
      else
        e.simple(MOD_EV_CURRENT_VOICE, code, 1, c.info);
      if (c.note == NOTE_CUT) e.event(MOD_EV_CURRENT_VOICE, MOD_EV_NOTE_OFF, 0, 0, 0, 0);
      volume(c);
    } else {
      // X carries the pan on the 0-128 scale doubled; at level 3 info 0x80
      // (full right) needs a second byte.
      uint32_t info = level == 3 && c.command == CMD_X ? c.info * 2u : c.info;
      e.simple(MOD_EV_CURRENT_VOICE, code, 1, info);
    }
    break;
  }
}

// `written`: a bit for each S3M channel the row has a cell for.
void Converter::emit_row(Emitter& e, Cell (&cells)[32], uint32_t written) {
  // The S3M channels of a row are gathered in feed order, so "last command" in emit_channel means
  // the highest-numbered S3M channel that has one.
  for (uint32_t ch = 0; ch < 32; ++ch) {
    if (!(written & feed_mask[ch])) continue;
    int n = 0;
    for (uint32_t k = 0; k < feed_count[ch]; ++k) {
      const Cell& c = cells[feeds[ch][k]];
      if (c.note != NONE || c.instrument || c.volume != NONE || c.command != NONE) gathered[n++] = c;
    }
    if (n == 0) continue;
    e.channel = ch;
    emit_channel(e, gathered, n);
  }
}

// Walks the packed rows twice: once to measure each channel, then, after one allocation, to write.
// Returning true without data is normal for an empty pattern.
bool Converter::convert_pattern(uint32_t p, mod_track* tracks) {
  for (uint32_t c = 0; c < 32; ++c) {
    tracks[c].pattern = uint16_t(p);
    tracks[c].channel = uint8_t(c);
  }
  uint32_t at = uint32_t(r.data[pattern_pointers_at + 2 * p] | r.data[pattern_pointers_at + 2 * p + 1] << 8) * 16;
  if (at == 0) return true;  // an empty pattern
  Emitter e;
  uint8_t* block = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    // Skips the two-byte packed length; the walk ends after MOD_ROWS rows and is bounded by the
    // reader instead.
    if (!r.at(at) || !r.take(2)) return false;
    for (uint32_t row = 0; row < MOD_ROWS; ++row) {
      Cell cells[32];
      uint32_t written = 0;
      for (;;) {
        // Low five bits: the channel. 32 announces note and instrument, 64 a volume, 128 a command
        // and its info; 0 ends the row.
        uint8_t w = r.u8();
        // Must come before the test for 0: a failed read also returns 0 and would look like the
        // end of a row.
        if (r.bad) return false;
        if (w == 0) break;
        written |= 1u << (w & 31);
        Cell& c = cells[w & 31];
        if (w & 32) {
          c.note = r.u8();
          c.instrument = r.u8();
          if (c.note < NOTE_CUT) {
            // The high nibble is the octave, the low one the semitone: 0x40 gives 48 + 0 + 12 =
            // 60, while 0x98 gives 128 and loses its note but keeps its instrument.
            uint32_t tag = (c.note >> 4) * 12u + (c.note & 15) + 12;
            if (tag > 127)
              c.note = NONE;  // beyond the track format's 7-bit tags
            else
              c.tag = uint8_t(tag);
          }
        }
        if (w & 64) {
          uint8_t v = r.u8();
          c.volume = v == NONE ? NONE : std::min<uint8_t>(v, 64);
        }
        if (w & 128) {
          uint8_t cmd = r.u8();
          // An unknown command is dropped, but its info byte is still read to keep the walk in
          // step.
          c.command = cmd >= 1 && cmd <= 26 ? cmd : NONE;
          c.info = r.u8();
        }
      }
      if (r.bad) return false;
      e.row = row;
      emit_row(e, cells, written);
    }
    if (pass == 1) break;
    uint64_t total = 0;
    for (uint32_t len : e.length) total += len;
    if (total == 0) return true;
    // One block for all 32 tracks, cut up in channel order. Channel 0 therefore always points at
    // its start, even with length 0, and mod_free relies on that.
    block = take<uint8_t>(total);
    if (!block) return false;
    uint64_t offset = 0;
    for (uint32_t c = 0; c < 32; ++c) {
      tracks[c].data = block + offset;
      tracks[c].length = e.length[c];
      e.out[c] = block + offset;
      offset += e.length[c];
    }
    // The lengths serve as write offsets in the second pass and the deltas restart from row 0, so
    // both must be cleared.
    std::fill(std::begin(e.length), std::end(e.length), 0u);
    std::fill(std::begin(e.last_row), std::end(e.last_row), 0u);
  }
  return true;
}

bool Converter::build_patterns() {
  if (module->track_count == 0) return true;
  // One block of records, freed through tracks[0]; channel c of pattern p is entry p * 32 + c.
  auto* tracks = take<mod_track>(sizeof(mod_track) * uint64_t(module->track_count));
  if (!tracks) return false;
  for (uint32_t t = 0; t < module->track_count; ++t) module->tracks[t] = &tracks[t];
  for (uint32_t p = 0; p < pattern_count; ++p)
    if (!convert_pattern(p, tracks + p * MOD_CHANNELS_PER_PATTERN)) return false;
  return true;
}

bool Converter::build_bus_group() {
  // The group and its single stage share one block.
  auto* group = take<mod_bus_group>(sizeof(mod_bus_group) + sizeof(mod_bus_stage));
  if (!group) return false;
  group->stage_count = 1;
  group->stages = reinterpret_cast<mod_bus_stage*>(group + 1);
  group->stages[0].type = 1;
  module->bus_groups[0] = group;
  return true;
}

}  // namespace

// The image is only read: everything the module needs is copied, so the caller may release it
// right after. Returns null on any failure, with the blocks made here taken back.
mod_module* mod_convert_s3m(const uint8_t* image, uint32_t size, uint8_t mode, MOD_POOL* pool) {
  if (!image || !pool || mode > 2) return nullptr;
  Converter c(image, size, mode, pool);
  // The chain stops at the first step that fails; each step needs the results of those before it.
  bool ok = c.read_header() && c.build_module() && c.build_song() && c.build_instruments() && c.build_patterns() &&
            c.build_bus_group();
  if (!ok) {
    mod_pool_rollback(pool);
    return nullptr;
  }
  mod_pool_commit(pool);
  return c.module;
}

mod_module* mod_load_file(const char* path, uint8_t mode, MOD_POOL* pool) {
  if (!path || !pool) return nullptr;
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) return nullptr;
  long size = jx_io_size(f);
  mod_module* module = nullptr;
  if (size > 0 && size <= long(MAX_FILE)) {
    // Not provisional (the final 0), so a rollback inside the conversion leaves the image alone
    // and it is freed exactly once below.
    auto* image = static_cast<uint8_t*>(mod_pool_alloc(pool, uint32_t(size), 4, 0));
    if (image) {
      if (jx_io_fread(image, 1, size_t(size), f) == size_t(size))
        module = mod_convert_s3m(image, uint32_t(size), mode, pool);
      mod_pool_free(pool, image);
    }
  }
  jx_io_fclose(f);
  return module;
}

// Releases blocks from the inside out: the sample and track data are reached through records, and
// the records through the module, which therefore goes last.
void mod_free(uint32_t slot, MOD_POOL* pool) {
  if (slot >= MOD_SLOTS || !g_mod.slots[slot]) return;
  mod_module* m = g_mod.slots[slot];
  if (g_mod.module == m) mod_stop();  // the player must not keep pointers into it
  g_mod.slots[slot] = nullptr;
  mod_pool_free(pool, m->name);
  mod_pool_free(pool, m->song);
  // Converted S3M modules leave first_count at 0.
  if (m->first_count) mod_pool_free(pool, m->first_block);
  if (m->bus_group_count) mod_pool_free(pool, m->bus_groups[0]);
  for (uint32_t i = 0; i < m->instrument_count; ++i)
    if (m->instruments[i]->data) mod_pool_free(pool, const_cast<int8_t*>(m->instruments[i]->data));
  // Only the track of channel 0 holds the start of a pattern's block; the other 31 point into it.
  // Empty patterns have null there.
  for (uint32_t t = 0; t < m->track_count; ++t)
    if (m->tracks[t]->channel == 0 && m->tracks[t]->data) mod_pool_free(pool, const_cast<uint8_t*>(m->tracks[t]->data));
  if (m->instrument_count) mod_pool_free(pool, m->instruments[0]);
  if (m->track_count) mod_pool_free(pool, m->tracks[0]);
  mod_pool_free(pool, m);
}
