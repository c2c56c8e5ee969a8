#!/usr/bin/env bash
# The COM declarations checked under Wine (com_layout.py check), in a copy of the run's prefix as
# every Wine check works: a Wine program run in the run's prefix rewrites its registry while other
# checks copy it.
#
#   test_com_layout_wine.sh PYTHON COM_LAYOUT_EXE
set -uo pipefail
source "$(dirname "$0")/wine.sh"
"$1" "$(dirname "$0")/com_layout.py" check "$WINE" "$2"
