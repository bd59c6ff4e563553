#!/usr/bin/env bash
# Fails when the shipped program carries the test configuration's hosts or
# keys, or when the tests' second link lacks them.
set -euo pipefail
product=$1 test=$2
marker='phc_TorvaEndToEndTestKey|http://127\.0\.0\.1:9'
# Whole outputs, not grep -q: an early exit of grep would fail strings' pipe.
product_strings=$(strings "$product")
test_strings=$(strings "$test")
if grep -Eq "$marker" <<<"$product_strings"; then
  echo "the product carries test settings"; exit 1
fi
grep -Eq "$marker" <<<"$test_strings" || { echo "the test program lacks its settings"; exit 1; }
echo "product: no test settings; test program: its own"
