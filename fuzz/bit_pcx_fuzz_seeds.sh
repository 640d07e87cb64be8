#!/usr/bin/env bash
# bit_pcx_fuzz_seeds.sh FOLDER: the PCX pictures of tw_pcx_fuzz_seeds.sh.
exec bash "$(dirname "$0")/tw_pcx_fuzz_seeds.sh" "$1"
