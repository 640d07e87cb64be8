#!/usr/bin/env bash
# mp3_fuzz_seeds.sh FOLDER: MP3 seeds by sox and lame, a tenth of a second
# each: MPEG-1, 2 and 2.5 at their three rates, stereo, joint, dual and mono,
# CBR with and without CRC, VBR and ABR (with their Xing frame), an ID3v2 tag,
# free format, and a clip whose clicks make the encoder switch to short blocks.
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
# Layer II (ffmpeg's encoder), which the decoder refuses.
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=32000:duration=0.1" -c:a mp2 -b:a 64k -f mp2 layer2.mp3
# Streams that change on the way: rate and channels, MPEG-2.5 and free format
# after MPEG-1 frames; junk before the first frame; a frame cut short.
cat m1_44_joint.mp3 m2_22_joint.mp3 m1_32_mono.mp3 >changes.mp3
cat m1_32_mono.mp3 m25_8_mono.mp3 >then_mpeg25.mp3
cat m2_16_stereo.mp3 free_24.mp3 >then_free.mp3
{ printf 'junk\377\373junk\377\340'; head -c 700 m1_44_dual.mp3; } >junk_cut.mp3
