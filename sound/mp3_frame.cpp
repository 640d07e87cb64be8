// Frame search, header and side information, the bit reservoir, scale
// factors, and the decoding of one frame granule by granule.
#include <cstring>

#include "sound/mp3_local.h"

// Walks the byte source to the next frame header, then turns that frame into PCM one granule at a
// time. The source only moves forward, so order matters: mp3_sync consumes the 4 header bytes and
// fills s->header, mp3_skip_crc takes the CRC word when protection is 0, and mp3_decode_frame goes
// on with the side information and main data. Main data passes through the ring in the stream,
// because a frame's bits may begin in bytes delivered with earlier frames. Results between the
// steps of a granule lie in mp3_work, which the next granule overwrites.
MP3_WORK mp3_work;

// ---- header window ----

int mp3_read_header_bytes(mp3_stream* s, int32_t n) {
  int32_t got = 0;
  const int status = s->read(s, s->window, n, &got);
  s->window_bit = 0;
  // Fields cut off by a short read parse as 0, and the pad bytes read by the 4-byte loads are
  // defined. n must not exceed MP3_WINDOW.
  memset(s->window + got, 0, size_t(MP3_WINDOW + MP3_WINDOW_PAD - got));
  // The byte count decides: a full read is MP3_OK whatever the source reported, and a short read
  // with status MP3_OK becomes MP3_END.
  return got == n ? MP3_OK : status == MP3_OK ? MP3_END : status;
}

int mp3_header_next_byte(mp3_stream* s) {
  // Sliding by one byte lets the search test every byte offset without seeking back in the source.
  memmove(s->window, s->window + 1, 3);
  int32_t got = 0;
  const int status = s->read(s, s->window + 3, 1, &got);
  s->window_bit = 0;
  return got == 1 ? MP3_OK : status == MP3_OK ? MP3_END : status;
}

uint32_t mp3_header_bits(mp3_stream* s, int n) {
  const uint32_t pos = uint32_t(s->window_bit);
  // Past the window the result is 0 and the position stays. n may be at most 25, since up to 7
  // bits of the 4-byte load are shifted out.
  if (n <= 0 || pos >= 8 * MP3_WINDOW) return 0;
  const uint8_t* p = s->window + (pos >> 3);
  const uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  s->window_bit += n;
  return (w << (pos & 7)) >> (32 - n);
}

void mp3_parse_header(mp3_stream* s, MP3_HEADER* h) {
  // The first 12 bits are the sync pattern, which mp3_sync has already tested.
  s->window_bit = 12;
  h->version = int32_t(mp3_header_bits(s, 1));
  h->layer = int32_t(mp3_header_bits(s, 2));
  h->protection = int32_t(mp3_header_bits(s, 1));
  h->bitrate_index = int32_t(mp3_header_bits(s, 4));
  h->rate_index = int32_t(mp3_header_bits(s, 2));
  h->padding = int32_t(mp3_header_bits(s, 1));
  h->private_bit = int32_t(mp3_header_bits(s, 1));
  h->mode = int32_t(mp3_header_bits(s, 2));
  h->mode_ext = int32_t(mp3_header_bits(s, 2));
  h->copyright = int32_t(mp3_header_bits(s, 1));
  h->original = int32_t(mp3_header_bits(s, 1));
  h->emphasis = int32_t(mp3_header_bits(s, 2));
  // Only plain stereo is cleared here; modes 2 and 3 keep their bits, so users of mode_ext must
  // test mode as well.
  if (h->mode == 0) h->mode_ext = 0;
}

int mp3_header_invalid(const MP3_HEADER* h) {
  if (h->layer == 0 || h->bitrate_index == 15 || h->rate_index == 3) return -1;
  // Behind sync 0xFFF these fields make the second byte 0xFF, so a pair of 0xFF bytes is passed
  // over instead of being reported as Layer I.
  if (h->version == 1 && h->layer == 3 && h->protection == 1) return -1;
  return 0;
}

int mp3_sync(mp3_stream* s) {
  int status = mp3_read_header_bytes(s, 4);
  if (status != MP3_OK) return status;
  for (;;) {
    // Twelve bits across two bytes: FF FB gives 0xFFF, FF E3 gives 0xFFE. The last bit separates
    // MPEG-2.5 from the other versions.
    const uint32_t sync = uint32_t(s->window[0]) << 4 | s->window[1] >> 4;
    if (sync == 0xFFF || sync == 0xFFE) {
      MP3_HEADER h;
      mp3_parse_header(s, &h);
      // A false sync advances by one byte, not four, because the real header may begin inside
      // these bytes.
      if (!mp3_header_invalid(&h)) {
        if (sync == 0xFFE) return MP3_MPEG25;
        if (h.layer == 3) return MP3_LAYER1;
        if (h.bitrate_index == 0) return MP3_FREE_FORMAT;
        // s->header changes only on success. A Layer II header gets here too, with layer 2.
        s->header = h;
        return MP3_OK;
      }
    }
    status = mp3_header_next_byte(s);
    if (status != MP3_OK) return status;
  }
}

int mp3_skip_crc(mp3_stream* s) {
  // The CRC word is consumed to keep the source aligned with the side information; it is not
  // compared with anything.
  uint8_t crc[2];
  int32_t got = 0;
  const int status = s->read(s, crc, 2, &got);
  return got == 2 ? MP3_OK : status == MP3_OK ? MP3_END : status;
}

int32_t mp3_side_bytes(int version, int channels) {
  // A granule and channel takes 59 bits in MPEG-1 and 63 in MPEG-2. MPEG-1 stereo: 9 + 3 + 8 + 4 *
  // 59 = 256 bits, 32 bytes.
  if (version == 1) return channels == 1 ? 17 : 32;
  return channels == 1 ? 9 : 17;
}

int32_t mp3_frame_bytes(const MP3_HEADER* h) {
  const int row = h->version == 1 ? (h->layer == 2 ? 1 : 0) : 2;
  const int32_t kbps = mp3_bitrate[row][h->bitrate_index & 15];
  const int32_t rate = mp3_sample_rate[h->version & 1][h->rate_index & 3];
  if (kbps == 0 || rate == 0) return 0;
  // The length includes the header. 128 kbps at 44100 Hz: 144000 * 128 / 44100 = 417, or 418 with
  // padding. MPEG-2 uses half the factor, having one granule instead of two.
  return (h->version == 1 ? 144000 : 72000) * kbps / rate + h->padding;
}

int mp3_read_side_info(mp3_stream* s, MP3_SIDE_INFO* si) {
  const int channels = s->header.mode == 3 ? 1 : 2;
  const int mpeg1 = s->header.version == 1;
  // After a short read the fields are still filled, with zeros for the absent bits, and the caller
  // must check the status returned at the end.
  const int status = mp3_read_header_bytes(s, mp3_side_bytes(s->header.version, channels));
  si->main_data_begin = int32_t(mp3_header_bits(s, mpeg1 ? 9 : 8));
  si->private_bits = int32_t(mp3_header_bits(s, mpeg1 ? (channels == 1 ? 5 : 3) : channels));
  if (mpeg1)
    for (int ch = 0; ch < channels; ++ch)
      for (int g = 0; g < 4; ++g) si->scfsi[ch][g] = int32_t(mp3_header_bits(s, 1));
  for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
      gi->part2_3_length = int32_t(mp3_header_bits(s, 12));
      gi->big_values = int32_t(mp3_header_bits(s, 9));
      gi->global_gain = int32_t(mp3_header_bits(s, 8));
      gi->scalefac_compress = int32_t(mp3_header_bits(s, mpeg1 ? 4 : 9));
      gi->window_switching = int32_t(mp3_header_bits(s, 1));
      // Both branches consume 22 bits, so the fields behind them stay aligned.
      if (gi->window_switching) {
        gi->block_type = int32_t(mp3_header_bits(s, 2));
        gi->mixed = int32_t(mp3_header_bits(s, 1));
        for (int r = 0; r < 2; ++r) gi->table_select[r] = int32_t(mp3_header_bits(s, 5));
        gi->table_select[2] = 0;
        for (int w = 0; w < 3; ++w) gi->subblock_gain[w] = int32_t(mp3_header_bits(s, 3));
        // With window switching the region counts are not coded; mp3_huffman_decode takes fixed
        // region ends then.
        gi->region0_count = gi->region1_count = 0;
      } else {
        gi->block_type = 0;
        gi->mixed = 0;
        for (int r = 0; r < 3; ++r) gi->table_select[r] = int32_t(mp3_header_bits(s, 5));
        for (int w = 0; w < 3; ++w) gi->subblock_gain[w] = 0;
        gi->region0_count = int32_t(mp3_header_bits(s, 4));
        gi->region1_count = int32_t(mp3_header_bits(s, 3));
      }
      // MPEG-2 has no preflag bit: scalefac_compress 500 and above sets it,
      // except in the intensity-coded right channel.
      const bool intensity_right = ch == 1 && s->header.mode == 1 && (s->header.mode_ext & 1);
      gi->preflag = mpeg1 ? int32_t(mp3_header_bits(s, 1)) : gi->scalefac_compress >= 500 && !intensity_right;
      gi->scalefac_scale = int32_t(mp3_header_bits(s, 1));
      gi->count1_table = int32_t(mp3_header_bits(s, 1));
    }
  }
  return status;
}

// ---- bit reservoir ----

int mp3_reservoir_append(mp3_stream* s, int32_t n) {
  if (n <= 0) return MP3_OK;
  // write_pos is below 4096, so at most 2048 more bytes stay inside the 6144-byte buffer.
  if (n > MP3_RESERVOIR - MP3_RING) n = MP3_RESERVOIR - MP3_RING;
  int32_t got = 0;
  const int status = s->read(s, s->reservoir + s->write_pos, n, &got);
  s->write_pos += n;
  if (s->write_pos >= MP3_RING) {
    // Data that ran past the ring's end moves to its start: from 4000, 381 bytes reach 4381, and
    // the last 285 are moved to the front.
    s->write_pos -= MP3_RING;
    memmove(s->reservoir, s->reservoir + MP3_RING, size_t(s->write_pos));
  }
  // Any append may touch the ring's first bytes: the mirror behind the ring follows.
  memcpy(s->reservoir + MP3_RING, s->reservoir, MP3_MIRROR);
  return got == n ? MP3_OK : status == MP3_OK ? MP3_END : status;
}

// ---- scale factors ----

namespace {

// MPEG-2: slen of the four groups and the row of the group sizes (preflag is
// set with the side information).
void lsf_slen(int32_t sfc, bool intensity_right, int slen[4], int* row) {
  if (!intensity_right) {
    if (sfc < 400) {
      // The value packs four lengths in mixed radix: 250 gives 250 >> 4 = 15, so 3 and 0, and the
      // low bits 10 give 2 and 2.
      slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3, *row = 0;
    } else if (sfc < 500) {
      const int v = sfc - 400;
      slen[0] = (v >> 2) / 5, slen[1] = (v >> 2) % 5, slen[2] = v & 3, slen[3] = 0, *row = 1;
    } else {
      const int v = sfc - 500;
      slen[0] = v / 3, slen[1] = v % 3, slen[2] = slen[3] = 0, *row = 2;
    }
    return;
  }
  // The low bit is not part of the lengths; read_mpeg2 keeps it as intensity_scale. For i = 100
  // the lengths are 2, 4 and 4.
  const int i = sfc >> 1;
  if (i < 180) {
    slen[0] = i / 36, slen[1] = (i % 36) / 6, slen[2] = (i % 36) % 6, slen[3] = 0, *row = 3;
  } else if (i < 244) {
    const int v = i - 180;
    slen[0] = (v % 64) >> 4, slen[1] = (v % 16) >> 2, slen[2] = v % 4, slen[3] = 0, *row = 4;
  } else {
    // 244..254 by the standard; 255 (scalefac_compress 510, 511) continues the same row.
    const int v = i - 244;
    slen[0] = v / 3, slen[1] = v % 3, slen[2] = slen[3] = 0, *row = 5;
  }
}

int32_t read_mpeg1(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  const int slen1 = mp3_slen[0][gi->scalefac_compress & 15], slen2 = mp3_slen[1][gi->scalefac_compress & 15];
  int32_t bits = 0;
  uint8_t* l = w.scalefac_l[gr][ch];
  auto get = [&](int n) {
    // The total is returned as part2, which mp3_huffman_decode subtracts from part2_3_length to
    // find the granule's end.
    bits += n;
    return uint8_t(mp3_main_bits(s, n));
  };
  if (gi->window_switching && gi->block_type == 2) {
    int band = 0;
    if (gi->mixed) {
      for (; band < 8; ++band) l[band] = get(slen1);
      // The 8 long bands cover the same 36 values as the first 3 short bands of three windows, so
      // the short bands start at 3.
      band = 3;
    }
    for (; band < 12; ++band)
      for (int win = 0; win < 3; ++win) w.scalefac_s[ch][band][win] = get(band < 6 ? slen1 : slen2);
    for (int win = 0; win < 3; ++win) w.scalefac_s[ch][12][win] = 0;
    return bits;
  }
  static const int kGroup[5] = {0, 6, 11, 16, 21};
  for (int g = 0; g < 4; ++g) {
    // Reused bands consume no bits and come from granule 0, whose row must therefore survive until
    // granule 1 is read.
    const bool reuse = gr == 1 && si->scfsi[ch][g];
    for (int band = kGroup[g]; band < kGroup[g + 1]; ++band)
      l[band] = reuse ? w.scalefac_l[0][ch][band] : get(g < 2 ? slen1 : slen2);
  }
  // Band 21 has no coded scale factor, so it is cleared against values of an earlier frame.
  l[21] = 0;
  return bits;
}

int32_t read_mpeg2(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  const bool intensity_right = ch == 1 && (s->header.mode_ext & 1) && s->header.mode == 1;
  int slen[4], row;
  lsf_slen(gi->scalefac_compress, intensity_right, slen, &row);
  if (intensity_right) w.intensity_scale = gi->scalefac_compress & 1;
  const bool short_block = gi->window_switching && gi->block_type == 2;
  // Selects the table's column: 0 long, 1 short, 2 mixed blocks.
  const int kind = short_block ? (gi->mixed ? 2 : 1) : 0;
  // Scale factors come in order: long bands, then short bands window by window.
  int long_left = kind == 0 ? 22 : kind == 2 ? 6 : 0;
  int long_band = 0, short_band = kind == 2 ? 3 : 0, window = 0;
  int32_t bits = 0;
  uint8_t* l = w.scalefac_l[gr][ch];
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < mp3_lsf_sfb[row][kind][g]; ++k) {
      const uint8_t v = uint8_t(mp3_main_bits(s, slen[g]));
      bits += slen[g];
      if (long_left > 0) {
        // The length is kept beside the value, which alone does not tell how many bits coded it.
        if (intensity_right) w.right_slen_l[long_band] = uint8_t(slen[g]);
        l[long_band++] = v;
        --long_left;
      } else if (short_band < 13) {
        if (intensity_right) w.right_slen_s[short_band] = uint8_t(slen[g]);
        w.scalefac_s[ch][short_band][window] = v;
        if (++window == 3) window = 0, ++short_band;
      }
    }
  }
  // Bands no group reached read as 0 (with slen 0).
  if (kind == 0) {
    for (; long_band < 22; ++long_band) {
      l[long_band] = 0;
      if (intensity_right) w.right_slen_l[long_band] = 0;
    }
  } else {
    // The first pass continues at the window where reading stopped; later bands start at window 0.
    for (; short_band < 13; ++short_band, window = 0) {
      for (; window < 3; ++window) w.scalefac_s[ch][short_band][window] = 0;
      if (intensity_right) w.right_slen_s[short_band] = 0;
    }
  }
  return bits;
}

}  // namespace

int32_t mp3_read_scalefactors(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch) {
  return s->header.version == 1 ? read_mpeg1(s, si, gr, ch) : read_mpeg2(s, si, gr, ch);
}

// ---- one frame ----

int mp3_decode_frame(mp3_stream* s) {
  MP3_WORK& w = mp3_work;
  MP3_SIDE_INFO* si = &w.side;
  const MP3_HEADER& h = s->header;
  s->source_channels = h.mode == 3 ? 1 : 2;
  // Bytes of the frame already taken or about to be taken before its main data, including a CRC
  // word that must have been skipped by now. A 417-byte MPEG-1 stereo frame without CRC leaves 417
  // - 36 = 381.
  const int32_t head = 4 + mp3_side_bytes(h.version, s->source_channels) + (h.protection == 0 ? 2 : 0);
  if (mp3_read_side_info(s, si) != MP3_OK) return MP3_END;
  s->source_rate = mp3_sample_rate[h.version & 1][h.rate_index & 3];
  int32_t main_bytes = mp3_frame_bytes(&h) - head;
  if (main_bytes < 0) main_bytes = 0;

  if (s->start_flag) {
    // After a start the frame may refer back to data that was never read. Such frames only fill
    // the ring and return without PCM: with 381 bytes collected and main_data_begin 400, one more
    // frame is stored.
    if (s->start_bytes < si->main_data_begin) {
      s->start_bytes += main_bytes;
      return mp3_reservoir_append(s, main_bytes);
    }
    s->start_flag = 0;
    s->start_bytes = 0;
  }
  // Taken before the append, which moves write_pos. The mask wraps negative values: 100 - 400
  // becomes byte 3796.
  s->main_bit = ((s->write_pos - si->main_data_begin) & (MP3_RING - 1)) * 8;
  // A frame whose data the source cannot deliver whole would decode stale bytes.
  if (mp3_reservoir_append(s, main_bytes) != MP3_OK) return MP3_END;

  const int rate_row = (h.version == 1 ? 0 : 3) + (h.rate_index % 3);
  w.band_l = mp3_band_long[rate_row];
  w.band_s = mp3_band_short[rate_row];
  const int granules = h.version == 1 ? 2 : 1;
  // A mono source runs the channel stage once even for two output channels.
  const int produced = s->output_channels < s->source_channels ? s->output_channels : s->source_channels;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < s->source_channels; ++ch) {
      // Scale factors and Huffman data of a channel are adjacent in the ring, so each channel is
      // read completely before the next. Stereo processing needs both channels and waits until
      // after this loop.
      const int32_t part2 = mp3_read_scalefactors(s, si, gr, ch);
      mp3_huffman_decode(s, si, gr, ch, part2);
    }
    if (s->source_channels == 2 && s->output_channels == 1) {
      mp3_downmix(gr, si, s);
    } else if (h.mode == 1 && h.mode_ext != 0) {
      mp3_stereo(gr, si, s);
    } else {
      for (int ch = 0; ch < s->source_channels; ++ch) mp3_requantize(gr, ch, si, s);
    }
    for (int ch = 0; ch < produced; ++ch) mp3_channel_to_pcm(s, &si->gr[gr][ch], ch);
    // Output goes out per granule, before the next one reuses the work arrays.
    mp3_output(s);
  }
  ++s->frame_count;
  return MP3_OK;
}
