#!/usr/bin/env bash
# Seeds for fuzz_check_incremental: a reproducible sample of the interpreter's smaller library
# files, each laid out as the target reads it (a cursor-line byte, the text, the end-of-text byte
# 0xFF) and followed by edit bytes taken from the file's own hash, so every seed starts editing.
set -euo pipefail
target=${1:?usage: check_fuzz_seeds.sh CORPUS_DIR [LIBRARY_DIR]}
library=${2:-$(PYENV_VERSION=3.13.0 python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')}
mkdir -p "$target"
find "$library" -name '*.py' -size -12k | sort | awk 'NR % 11 == 0' | while read -r file; do
    name=$(printf '%s' "$file" | sha1sum | cut -c1-16)
    { printf '\003'; cat "$file"; printf '\377'; python3 -c 'import hashlib, sys
sys.stdout.buffer.write(hashlib.sha512(open(sys.argv[1], "rb").read()).digest())' "$file"; } \
        > "$target/$name"
done
echo "$(ls "$target" | wc -l) seeds in $target"
