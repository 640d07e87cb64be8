// Private parts of the MP3 decoder: the stream record, the per-granule work
// arrays shared by all streams, the tables, and the steps of one frame:
// frame search and side information (mp3_frame.cpp), Huffman decoding
// (mp3_huffman.cpp), requantisation and stereo (mp3_requant.cpp), alias
// reduction, IMDCT, synthesis and output (mp3_synth.cpp).
#pragma once
#include <cstdint>
#include <cstring>

#include "sound/mp3.h"

struct JX_FILE;

enum {
  MP3_RING = 4096,           // main-data ring in bytes
  MP3_RING_BITS = 32768,     // bit positions are kept modulo this
  MP3_MIRROR = 8,            // bytes of the ring's start mirrored behind it
  MP3_RESERVOIR = 6144,      // the ring, then room for data that runs past its end
  MP3_WINDOW = 32,           // header window: header or side information
  MP3_WINDOW_PAD = 8,        // so its 4-byte reads stay inside
  MP3_TAG = 98,
  MP3_GRANULE = 576,
};

struct MP3_HEADER {
  int32_t version;  // 1 MPEG-1, 0 MPEG-2
  int32_t layer;    // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
  int32_t protection;  // 0: a CRC word follows
  int32_t bitrate_index;
  int32_t rate_index;
  int32_t padding;
  int32_t private_bit;
  int32_t mode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t mode_ext;
  int32_t copyright;
  int32_t original;
  int32_t emphasis;
};

struct MP3_GRANULE_INFO {
  int32_t part2_3_length;
  int32_t big_values;
  int32_t global_gain;
  int32_t scalefac_compress;
  int32_t window_switching;
  int32_t block_type;  // 0 without window switching
  int32_t mixed;
  int32_t table_select[3];
  int32_t subblock_gain[3];
  int32_t region0_count;
  int32_t region1_count;
  int32_t preflag;
  int32_t scalefac_scale;
  int32_t count1_table;
};

struct MP3_SIDE_INFO {
  int32_t main_data_begin;
  int32_t private_bits;
  int32_t scfsi[2][4];
  MP3_GRANULE_INFO gr[2][2];  // [granule][channel]
};

// The source's operations: read gives a status (MP3_OK, MP3_END with what
// was left delivered, MP3_READ_ERROR) and the bytes delivered.
typedef int (*MP3_READ)(mp3_stream* s, void* dst, int32_t n, int32_t* got);
typedef void (*MP3_CLOSE)(mp3_stream* s);
typedef void (*MP3_REWIND)(mp3_stream* s);

struct MP3_MEM_SOURCE {
  const uint8_t* start;
  const uint8_t* end;  // the audio's end: an ID3v1 tag is not data
  const uint8_t* pos;
};

struct MP3_FILE_SOURCE {
  JX_FILE* file;
  int32_t pos;  // bytes read since the start
  int32_t end;  // the audio's end: an ID3v1 tag is not data
};

struct mp3_stream {
  MP3_HEADER header;
  int32_t frame_count;  // since open or restart
  uint8_t* out;         // PCM of the last decoded frame, in the output format
  int32_t out_capacity;  // bytes of out
  int32_t out_avail;    // bytes not yet handed out
  int32_t out_taken;    // bytes already handed out
  int32_t source_rate;
  int32_t output_rate;
  uint32_t resample_pos;  // 16.16, carried from granule to granule
  int32_t output_bits;
  int32_t output_channels;
  int32_t source_channels;
  uint8_t window[MP3_WINDOW + MP3_WINDOW_PAD];
  int32_t window_bit;
  uint8_t reservoir[MP3_RESERVOIR];
  int32_t main_bit;   // read position in the ring, in bits
  int32_t write_pos;  // where the next main data goes
  int32_t start_flag;  // collecting main data after open or restart
  int32_t start_bytes;
  int32_t loop;
  int32_t ended;       // a looping stream whose pass gave nothing: silence from now on
  int32_t pass_bytes;  // output bytes since open or the last restart
  // Per channel and subband the second halves of the last IMDCT outputs
  // (18 values and 2 of padding).
  alignas(16) float overlap[2][32][20];
  // Synthesis history: per channel the 64 matrixed values of the last 15 slots
  // (entries 0..14), then this granule's 18 slots (15..32) and room for a
  // group of four that runs past the last slot.
  alignas(16) float synth[2][64][36];
  MP3_READ read;
  MP3_CLOSE close;
  MP3_REWIND rewind;
  void* source;
  float gain_left, gain_right;
  float volume;
  int8_t pan;
  char tag[MP3_TAG];
};

// The per-granule work arrays, shared by every stream: one frame at a time.
struct MP3_WORK {
  MP3_SIDE_INFO side;
  uint8_t scalefac_l[2][2][22];  // [granule][channel][band]
  uint8_t scalefac_s[2][13][3];  // [channel][band][window]
  uint8_t right_slen_l[22];      // slen of the right channel's bands (MPEG-2 intensity)
  uint8_t right_slen_s[13];
  int32_t intensity_scale;
  int32_t q[2][MP3_GRANULE + 2];  // quantised values; a last quadruple may reach 577
  int32_t count[2];               // values decoded per channel
  float gains[MP3_GRANULE];       // 2^(e/4) of each value being requantised
  float hx[2][MP3_GRANULE];       // requantised values in the order they were coded
  float xr[2][MP3_GRANULE];       // spectral values, subband order
  alignas(16) float time[2][32][20];  // IMDCT output: [channel][subband][slot], 2 spare slots
  alignas(16) float out[2][MP3_GRANULE];  // synthesis output per output channel, gain applied
  int16_t pcm[2 * MP3_GRANULE];   // one granule, interleaved for two output channels
  const int16_t* band_l;          // band starts of the current rate (23 and 14)
  const int16_t* band_s;
};
extern MP3_WORK mp3_work;

// Tables (mp3_tables.cpp, generated).
enum { MP3_CODE_BITS = 19, MP3_CUE_BITS = 8 };
struct MP3_HUFFMAN {
  const uint32_t* entries;  // sorted: code << 13 (19 bits, left-aligned), length << 8, x << 4, y
  // Per prefix of MP3_CUE_BITS bits the entry that decodes it padded with
  // zeros, as its index << 16 and its low 13 bits (length, x, y): the answer
  // for every code that short. Then the last entry's index << 16.
  const uint32_t* cue;
  uint16_t count;
  uint8_t linbits;
};
extern const MP3_HUFFMAN mp3_huffman[34];  // 32 and 33: count1 tables A and B
extern const int16_t mp3_band_long[6][23];
extern const int16_t mp3_band_short[6][14];
extern const uint8_t mp3_slen[2][16];
extern const uint8_t mp3_lsf_sfb[6][3][4];
extern const uint8_t mp3_pretab[22];
extern const float mp3_synth_window[512];
extern const float mp3_alias_cs[8];
extern const float mp3_alias_ca[8];
extern const int16_t mp3_bitrate[3][16];
extern const int32_t mp3_sample_rate[2][4];

// Computed tables (mp3_requant.cpp, mp3_synth.cpp); mp3_open fills them once
// through mp3_init_tables.
void mp3_init_tables();
void mp3_requant_init();
void mp3_synth_init();

// The sources (mp3_stream.cpp): the whole file in memory, or the open file.
int mp3_mem_read(mp3_stream* s, void* dst, int32_t n, int32_t* got);
void mp3_mem_close(mp3_stream* s);
void mp3_mem_rewind(mp3_stream* s);
int mp3_file_read(mp3_stream* s, void* dst, int32_t n, int32_t* got);
void mp3_file_close(mp3_stream* s);
void mp3_file_rewind(mp3_stream* s);

// Main-data bits: one unaligned big-endian load from the ring (the mirror of
// its first bytes behind it covers the wrap), a shift and a mask.
inline uint64_t mp3_bits64(const uint8_t* ring, uint32_t pos) {  // at least 57 bits at pos, left-aligned
  pos &= MP3_RING_BITS - 1;
  uint64_t w;
  memcpy(&w, ring + (pos >> 3), 8);
  return __builtin_bswap64(w) << (pos & 7);
}
inline uint32_t mp3_peek_bits(const mp3_stream* s, int n) {  // 1..25
  const uint32_t pos = uint32_t(s->main_bit);
  const uint8_t* p = s->reservoir + (pos >> 3);
  const uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  return (w << (pos & 7)) >> (32 - n);
}
inline void mp3_skip_bits(mp3_stream* s, int n) { s->main_bit = (s->main_bit + n) & (MP3_RING_BITS - 1); }
inline uint32_t mp3_main_bits(mp3_stream* s, int n) {
  if (n <= 0) return 0;
  const uint32_t v = mp3_peek_bits(s, n);
  mp3_skip_bits(s, n);
  return v;
}

// Frames (mp3_frame.cpp).
int mp3_sync(mp3_stream* s);
int mp3_read_header_bytes(mp3_stream* s, int32_t n);
int mp3_header_next_byte(mp3_stream* s);
uint32_t mp3_header_bits(mp3_stream* s, int n);
void mp3_parse_header(mp3_stream* s, MP3_HEADER* h);
int mp3_header_invalid(const MP3_HEADER* h);
int mp3_skip_crc(mp3_stream* s);
int mp3_read_side_info(mp3_stream* s, MP3_SIDE_INFO* si);
int mp3_reservoir_append(mp3_stream* s, int32_t n);
int32_t mp3_read_scalefactors(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch);
int mp3_decode_frame(mp3_stream* s);  // MP3_OK, or MP3_END for a frame cut short
int32_t mp3_side_bytes(int version, int channels);  // side information, without the header
int32_t mp3_frame_bytes(const MP3_HEADER* h);        // 0 for free format

// Huffman decoding (mp3_huffman.cpp).
void mp3_huffman_decode(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch, int32_t part2);
int mp3_huffman_pair(mp3_stream* s, int table, int32_t* x, int32_t* y);
int mp3_count1_signs(mp3_stream* s, int value, int32_t* out);

// Requantisation and stereo (mp3_requant.cpp).
void mp3_requantize(int gr, int ch, const MP3_SIDE_INFO* si, const mp3_stream* s);
void mp3_stereo(int gr, const MP3_SIDE_INFO* si, const mp3_stream* s);
void mp3_downmix(int gr, const MP3_SIDE_INFO* si, const mp3_stream* s);

// Alias reduction, IMDCT, synthesis and output (mp3_synth.cpp).
void mp3_antialias(int ch);
void mp3_imdct(mp3_stream* s, int block_type, int sb, int ch);
void mp3_synthesis(mp3_stream* s, int ch);  // the 18 slots of the granule
void mp3_to_pcm(const mp3_stream* s);  // the synthesis output as 16-bit samples
void mp3_output(mp3_stream* s);
// The granule's channel stage after the stereo stage: alias reduction, IMDCT
// of every subband, synthesis of the 18 slots into the granule's PCM.
void mp3_channel_to_pcm(mp3_stream* s, const MP3_GRANULE_INFO* gi, int ch);
