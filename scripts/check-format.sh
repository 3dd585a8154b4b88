#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what scripts/format.sh makes
# of it, naming the files and lines. Version 14 (Debian 12) is the reference:
# other versions format some constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."
format="$(command -v clang-format-14 || command -v clang-format)"
if ! "$format" --version | grep -q 'version 14\.'; then
    echo "check-format: $("$format" --version) is not clang-format 14; results may differ" >&2
fi
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$format" --dry-run -Werror --style=file; then
    echo "check-format: run scripts/format.sh" >&2
    exit 1
fi
