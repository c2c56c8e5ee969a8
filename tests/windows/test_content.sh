#!/usr/bin/env bash
# The built-in content as the Windows build serves it: under Wine, content_check writes the body
# served for every key of the table, and each must be byte for byte the file under ui/ it was
# made from; content_check's own checks (404 for unknown paths, 500 for damaged streams) must
# pass.
#
#   test_content.sh CONTENT_CHECK_EXE UI_DIR
set -uo pipefail
source "$(dirname "$0")/wine.sh"
exe=$1
ui=$2

cp "$exe" "$WORK/content_check.exe"
(cd "$WORK" && timeout 120 "$WINE" content_check.exe served) >"$WORK/out.crlf" 2>"$WORK/err"
status=$?
tr -d '\r' <"$WORK/out.crlf" >"$WORK/out"
grep -v '^served ' "$WORK/out"
[[ -s $WORK/err ]] && log "stderr: $(cat "$WORK/err")"

check "content_check ends with status 0" test "$status" -eq 0
mapfile -t keys < <(sed -n 's/^served //p' "$WORK/out")
check "it served files" test "${#keys[@]}" -gt 0
for key in "${keys[@]}"; do
    check "$key is byte for byte ui$key" cmp "$ui$key" "$WORK/served$key"
done
written=$(find "$WORK/served" -type f 2>/dev/null | wc -l)
check "it wrote nothing but the served files" test "$written" -eq "${#keys[@]}"
finish
