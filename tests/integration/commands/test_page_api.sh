#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016 # page code in single quotes
# The page-API reference against the page the program really gives, in a window of the program
# as assembled (the page host), on the maker's stand-in page:
#  - the functions of window.velmoriaHost beside invoke are exactly the helpers the reference
#    declares (a service still answering "not available yet" may lack its helpers)
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP
cmd_start_sites
cmd_start_host "$MAKER/calls.html"

grep -m1 '^@@commands ' "$T/program.out" | cut -d' ' -f2- >"$T/commands.json"
grep -m1 '^@@helpers ' "$T/program.out" | cut -d' ' -f2- >"$T/declared.json"
# Every function below velmoriaHost, by its path.
host_value 'const paths = [];
    const walk = (object, prefix) => {
        for (const [name, value] of Object.entries(object)) {
            if (typeof value === "function") paths.push(prefix + name);
            else if (value !== null && typeof value === "object") walk(value, prefix + name + ".");
        }
    };
    walk(velmoriaHost, "");
    return paths.filter((path) => path !== "invoke").sort();' >"$T/page.json"
# The services whose commands are not built yet, as the page hears it.
services=$(it_json "$T/commands.json" 'json.dumps(sorted({c["key"].split(":")[0] for c in d if c["granted"]}))')
host_value "const unbuilt = [];
    for (const service of $services) {
        const key = $(cat "$T/commands.json").find((c) => c.granted && c.key.startsWith(service + ':')).key;
        try { await velmoriaHost.invoke(key, {}); } catch (error) {
            if (String(error).endsWith('is not available yet')) unbuilt.push(service);
        }
    }
    return unbuilt;" >"$T/unbuilt.json"
for name in page declared unbuilt; do it_bind "$name" "$T/$name.json"; done

IT_CASE=helpers
it_check "the page has every helper the reference declares" \
    'not [p for p in declared if p not in page and p.split(".")[0] not in unbuilt]' \
    '[p for p in declared if p not in page and p.split(".")[0] not in unbuilt]'
it_check "the page has no helper the reference leaves out" \
    'not [p for p in page if p not in declared]' '[p for p in page if p not in declared]'

it_finish
