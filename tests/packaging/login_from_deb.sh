#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2119 # deferred conditions; the program takes no arguments
# The program from an unpacked .deb reaches the login page of the game service it was built for
# (https://HOST): in network and mount namespaces of its own, HOST points at loopback, where a TLS
# front with a certificate that only this namespace trusts passes requests to the stand-in.
# Its window carries the class that the desktop entry names.
#
#   login_from_deb.sh TREE GAME_ORIGIN WM_CLASS
set -u
# The resolver answers IPv4-only lookups (which the web engine makes) only where an interface has
# an IPv4 address besides loopback's, so lo gets a documentation address as well.
if [[ ${VELMORIA_PKG_NS:-0} != 1 ]]; then
    command -v unshare >/dev/null || { echo "not ok - unshare is needed"; exit 1; }
    exec unshare --net --mount -- env VELMORIA_PKG_NS=1 IT_NETNS=1 \
        bash -c 'ip link set lo up && ip addr add 192.0.2.1/32 dev lo && exec bash "$0" "$@"' "$0" "$@"
fi
tree=$1 origin=$2 wm_class=$3
host=${origin#https://}
[[ $origin == "https://$host" && $host != */* && $host != *:* ]] ||
    { echo "not ok - $origin is not https://HOST"; exit 1; }

# shellcheck source=../integration/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../integration/harness.sh"
IT_CASE=login
it_setup
T=$IT_TMP

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$host" \
    -addext "subjectAltName=DNS:$host" -keyout "$T/key.pem" -out "$T/cert.pem" 2>"$T/openssl.log" ||
    it_die "openssl: $(cat "$T/openssl.log")"
printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" >"$T/hosts"
if ! { mount --bind "$T/hosts" /etc/hosts &&
    mount --bind "$T/cert.pem" /etc/ssl/certs/ca-certificates.crt; }; then
    it_die "cannot bind the namespace's hosts and trust files"
fi

"$IT_PY" "$(dirname "${BASH_SOURCE[0]}")/tls_front.py" --port 443 --to "$IT_PORT" \
    --cert "$T/cert.pem" --key "$T/key.pem" --ready-file "$T/front.ready" >"$T/front.log" 2>&1 &
IT_PIDS+=("$!")
it_poll 10 '[[ -e $T/front.ready ]]' || it_die "the TLS front did not start: $(cat "$T/front.log")"

export VELMORIA_BIN=$tree/usr/games/velmoria
it_watch_start "$T/map.json" --timeout-ms 60000
it_start_program
it_watch_wait
it_bind map "$T/map.json"
it_check "its window is mapped with the class the desktop entry names" \
    'map["ok"] and map["wm_class"][1] == "'"$wm_class"'"' 'map.get("wm_class")'
it_expect "the login page of $origin reports it has loaded" \
    it_wait_event 60 loaded /qelt/client/login.php
it_finish
