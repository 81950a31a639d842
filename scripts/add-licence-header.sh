#!/bin/sh
# Puts the one-line licence header at the top of every C++ source and header that lacks it.
set -eu
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | while read -r f; do
    if ! head -n 1 "$f" | grep -q 'SPDX-License-Identifier'; then
        printf '%s\n' '// SPDX-License-Identifier: GPL-3.0-or-later' | cat - "$f" >"$f.tmp"
        mv "$f.tmp" "$f"
    fi
done
