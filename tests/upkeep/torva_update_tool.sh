#!/bin/sh
# torva-update's outputs and exit codes: compare, verify with keys and
# signatures made by minisign, feed.
#   torva_update_tool.sh TORVA_UPDATE MINISIGN
set -u
tool=$1
minisign=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect CODE OUTPUT ARGS...: one line of output and the exit code.
expect() {
  want_code=$1 want_out=$2
  shift 2
  out=$("$tool" "$@" 2>/dev/null)
  code=$?
  if [ "$code" != "$want_code" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL: torva-update $*"
    echo "  want $want_code '$want_out'"
    echo "  got  $code '$out'"
    failures=$((failures + 1))
  fi
}

b64() { base64 -w0 "$1"; }

expect 0 "<" compare 1.0.0-alpha 1.0.0-alpha.1
expect 0 "<" compare 1.0.0-beta.2 1.0.0-beta.11
expect 0 "=" compare 1.0.0+4 1.0.0+5
expect 0 ">" compare 1.0.0 1.0.0-rc.1
expect 1 'not a semantic version: "1.0"' compare 1.0 1.0.0
expect 2 "" compare 1.0.0

"$minisign" -G -W -p "$work/k.pub" -s "$work/k.key" >/dev/null 2>&1
"$minisign" -G -W -p "$work/o.pub" -s "$work/o.key" >/dev/null 2>&1
printf 'package' >"$work/p.exe"
"$minisign" -S -s "$work/k.key" -m "$work/p.exe" -x "$work/p.sig" >/dev/null 2>&1
"$minisign" -S -l -s "$work/k.key" -m "$work/p.exe" -x "$work/p.legacy.sig" >/dev/null 2>&1
key=$(b64 "$work/k.pub")
other=$(b64 "$work/o.pub")
sig=$(b64 "$work/p.sig")
expect 0 ok verify --public-key "$key" --signature "$sig" "$work/p.exe"
expect 0 ok verify --signature "$(b64 "$work/p.legacy.sig")" --public-key "$key" "$work/p.exe"
# Both minisign's comment and the tool write the key id without leading zeros.
kid=$(sed -n 's/.*public key //p' "$work/k.pub")
oid=$(sed -n 's/.*public key //p' "$work/o.pub")
expect 1 "the signature was made with another key (key id $kid, expected $oid)" \
  verify --public-key "$other" --signature "$sig" "$work/p.exe"
expect 1 "the signature is not base64" verify --public-key "$key" --signature "!!" "$work/p.exe"
printf 'packagf' >"$work/p.exe"
expect 1 "the signature does not match the file" verify --public-key "$key" --signature "$sig" "$work/p.exe"
expect 2 "" verify --public-key "$key" "$work/p.exe"
expect 2 "" verify --public-key "$key" --public-key "$key" --signature "$sig" "$work/p.exe"

cat >"$work/feed.json" <<JSON
{"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "https://h/n.exe", "signature": "$sig", "format": "nsis"}}}
JSON
expect 0 "{\"version\": \"0.2.0\", \"url\": \"https://h/n.exe\", \"format\": \"nsis\", \"signature\": \"$sig\"}" \
  feed "$work/feed.json" --current 0.1.3+4
expect 0 none feed "$work/feed.json" --current 0.2.0+1
expect 1 'the current version is not a semantic version: "x"' feed "$work/feed.json" --current x
printf '{"version": "0.2.0", "url": "ftp://h/n.exe", "signature": "", "format": "nsis"}' >"$work/bad.json"
expect 1 'the package URL is not http(s): "ftp://h/n.exe"' feed "$work/bad.json" --current 0.1.0
expect 1 "the feed cannot be read: $work/missing.json" feed "$work/missing.json" --current 0.1.0
expect 2 "" feed "$work/feed.json"
expect 2 "" frobnicate

[ "$failures" -eq 0 ] && echo "all torva-update checks passed"
exit "$failures"
