#!/usr/bin/env bash
# Copies a seeded, reproducible sample of the interpreter's library into a fuzz corpus folder,
# each file prefixed with the byte that makes the fuzz target read it as UTF-8.
set -euo pipefail
target=${1:?usage: python_fuzz_seeds.sh CORPUS_DIR [LIBRARY_DIR]}
library=${2:-$(PYENV_VERSION=3.13.0 python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')}
mkdir -p "$target"
find "$library" -name '*.py' -size -48k | sort | awk 'NR % 7 == 0' | while read -r file; do
    name=$(printf '%s' "$file" | sha1sum | cut -c1-16)
    { printf '\001'; cat "$file"; } > "$target/$name"
done
echo "$(ls "$target" | wc -l) seeds in $target"
