#!/usr/bin/env bash
# mp3_fuzz_seeds.sh FOLDER: MP3 seeds by sox and lame, a tenth of a second
# each: MPEG-1, 2 and 2.5 at their three rates, stereo, joint, dual and mono,
# CBR with and without CRC, VBR and ABR (with their Xing frame), an ID3v2 tag,
# free format, a clip whose clicks make the encoder switch to short blocks, and
# lame's frames edited into intensity stereo and mixed blocks.
set -eu
cd "$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
enc() {  # enc NAME RATE CHANNELS LAME-OPTIONS...
  local name=$1 rate=$2 channels=$3
  shift 3
  sox -q -n -r "$rate" -c "$channels" -b 16 "$tmp/in.wav" synth 0.1 sine 440 sine 660 pluck 220 \
    remix - "$(seq -s, 1 "$channels")" 2>/dev/null ||
    sox -q -n -r "$rate" -c "$channels" -b 16 "$tmp/in.wav" synth 0.1 sine 440
  # Keeps the rate: lame would resample some of these bit rates.
  lame --quiet --resample "$(awk "BEGIN { print $rate / 1000 }")" "$@" "$tmp/in.wav" "$name.mp3"
}
enc m1_44_joint 44100 2 -b 128 -m j
enc m1_48_stereo_crc 48000 2 -b 96 -m s -p
enc m1_32_mono 32000 1 -b 48 -m m
enc m1_44_dual 44100 2 -b 112 -m d
enc m2_22_joint 22050 2 -b 64 -m j
enc m2_24_mono_crc 24000 1 -b 32 -m m -p
enc m2_16_stereo 16000 2 -b 40 -m s
enc m25_11_mono 11025 1 -b 16 -m m
enc m25_12_joint_crc 12000 2 -b 24 -m j -p
enc m25_8_mono 8000 1 -b 8 -m m
enc vbr_44_xing 44100 2 -V 2
enc vbr_22_xing 22050 1 -V 6
enc vbr_8_xing 8000 1 -V 9
enc abr_32 32000 2 --abr 80
enc id3v2 22050 1 -b 32 --id3v2-only --tt "seed title" --ta "seed artist"
enc id3v1 22050 1 -b 32 --id3v1-only --tt "seed title"
enc free_44 44100 2 --freeformat -b 400
enc free_24 24000 1 --freeformat -b 200
enc noreservoir 44100 2 -b 128 --nores
# Clicks over a tone: transients that bring short and mixed blocks.
sox -q -n -r 44100 -c 2 -b 16 "$tmp/tone.wav" synth 0.15 sine 300
sox -q -n -r 44100 -c 2 -b 16 "$tmp/click.wav" synth 0.002 square 50 vol 0.9 pad 0.04 0.04
sox -q "$tmp/tone.wav" "$tmp/click.wav" "$tmp/click.wav" "$tmp/in.wav"
lame --quiet -b 160 "$tmp/in.wav" clicks.mp3
# Loud noise at top bit rates: big values past 15, so the Huffman tables with
# extra bits; forced mid/side.
sox -q -n -r 44100 -c 2 -b 16 "$tmp/in.wav" synth 0.08 whitenoise vol 0.7
lame --quiet -b 320 -m f "$tmp/in.wav" loud_320_ms.mp3
sox -q -n -r 22050 -c 1 -b 16 "$tmp/in.wav" synth 0.1 whitenoise vol 0.7
lame --quiet -b 160 "$tmp/in.wav" loud_m2_160.mp3
# Layer II (ffmpeg's encoder), which the decoder refuses.
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=32000:duration=0.1" -c:a mp2 -b:a 64k -f mp2 layer2.mp3
# Streams that change on the way: rate and channels, MPEG-2.5 and free format
# after MPEG-1 frames; junk before the first frame; a frame cut short.
cat m1_44_joint.mp3 m2_22_joint.mp3 m1_32_mono.mp3 >changes.mp3
cat m1_32_mono.mp3 m25_8_mono.mp3 >then_mpeg25.mp3
cat m2_16_stereo.mp3 free_24.mp3 >then_free.mp3
{ printf 'junk\377\373junk\377\340'; head -c 700 m1_44_dual.mp3; } >junk_cut.mp3
# Kinds lame never writes, made by editing lame's frames (perl walks the frame
# headers; the audio stays as coded, so it decodes, if not as it sounded):
# intensity stereo (the mode extension's bit 0) in MPEG-1, 2 and 2.5 joint
# stereo frames, long and short blocks, and mixed blocks (the side
# information's flag set in every short-block granule).
edit() {  # edit IN OUT WHAT: WHAT is is (intensity), is_ms (both) or mixed
  perl -e '
    use strict;
    my ($in, $out, $what) = @ARGV;
    open(my $f, "<:raw", $in) or die; local $/; my $d = <$f>; close $f;
    my @rates = ([0,32,40,48,56,64,80,96,112,128,160,192,224,256,320],
                 [0,8,16,24,32,40,48,56,64,80,96,112,128,144,160]);
    my %hz = (3 => [44100,48000,32000], 2 => [22050,24000,16000], 0 => [11025,12000,8000]);
    my $p = 0;
    while ($p + 4 <= length $d) {
      my @h = unpack("C4", substr($d, $p, 4));
      my $v = ($h[1] >> 3) & 3; my $br = $h[2] >> 4; my $sr = ($h[2] >> 2) & 3;
      if ($h[0] != 0xFF || ($h[1] & 0xE6) != 0xE2 || $v == 1 || $br == 0 || $br == 15 || $sr == 3) { $p++; next }
      my $mpeg1 = $v == 3; my $mode = $h[3] >> 6; my $crc = !($h[1] & 1);
      my $len = int(($mpeg1 ? 144000 : 72000) * $rates[$mpeg1 ? 0 : 1][$br] / $hz{$v}[$sr]) + (($h[2] >> 1) & 1);
      if ($mode == 1 && $what eq "is") { $h[3] = ($h[3] & 0xCF) | 0x10 }
      if ($mode == 1 && $what eq "is_ms") { $h[3] |= 0x30 }
      substr($d, $p, 4) = pack("C4", @h);
      if ($what eq "mixed") {
        my $ch = $mode == 3 ? 1 : 2; my $at = $p + 4 + ($crc ? 2 : 0);
        my $bits = unpack("B*", substr($d, $at, $mpeg1 ? ($ch == 1 ? 17 : 32) : ($ch == 1 ? 9 : 17)));
        my $i = $mpeg1 ? 9 + ($ch == 1 ? 5 : 3) + 4 * $ch : 8 + $ch;
        for my $g (1 .. ($mpeg1 ? 2 : 1) * $ch) {
          $i += 12 + 9 + 8 + ($mpeg1 ? 4 : 9);
          if (substr($bits, $i, 1) eq "1") {
            substr($bits, $i + 3, 1) = "1" if substr($bits, $i + 1, 2) eq "10";
            $i += 1 + 2 + 1 + 10 + 9;
          } else { $i += 1 + 15 + 4 + 3 }
          $i += ($mpeg1 ? 1 : 0) + 2;
        }
        substr($d, $at, length($bits) / 8) = pack("B*", $bits);
      }
      $p += $len > 4 ? $len : 1;
    }
    open($f, ">:raw", $out) or die; print $f $d; close $f;
  ' "$@"
}
sox -q "$tmp/tone.wav" "$tmp/click.wav" "$tmp/click.wav" "$tmp/in.wav" gain -3 rate 22050
lame --quiet --resample 22.05 -b 64 -m j "$tmp/in.wav" "$tmp/clicks22.mp3"
edit m1_44_joint.mp3 is_m1.mp3 is
edit m1_44_joint.mp3 is_ms_m1.mp3 is_ms
edit m2_22_joint.mp3 is_m2.mp3 is
edit m25_12_joint_crc.mp3 is_ms_m25.mp3 is_ms
edit clicks.mp3 is_short_m1.mp3 is
edit "$tmp/clicks22.mp3" is_short_m2.mp3 is_ms
edit clicks.mp3 mixed_m1.mp3 mixed
edit "$tmp/clicks22.mp3" mixed_m2.mp3 mixed
edit mixed_m1.mp3 is_mixed_m1.mp3 is
