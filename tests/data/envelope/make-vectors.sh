#!/usr/bin/env bash
# Writes vectors.json: DES-ECB (PKCS#7) ciphers made by the openssl command-line tool, independent of
# the application's code. Each case: key text, plain text file, Base64 of the cipher.
set -euo pipefail
cd "$(dirname "$0")"
keyhex() { printf '%s' "${1:0:8}" | od -An -tx1 | tr -d ' \n'; }
cipher() { openssl enc -des-ecb -provider legacy -provider default -K "$(keyhex "$1")" -nosalt -in "$2" | base64 -w0; }
{
  echo '['
  first=1
  for f in plain-*.txt; do
    for key in kpt-transfer-routine other-key-8bytes; do
      [ $first = 1 ] || echo ','
      first=0
      printf '  {"key": "%s", "plain": "%s", "base64": "%s"}' "$key" "$f" "$(cipher "$key" "$f")"
    done
  done
  echo
  echo ']'
} > vectors.json

# Triple DES (three keys) in CBC mode with the initialisation vector "93851274": the encrypted form
# fields of the account client. The key is the first 24 characters of a digest text.
hexof() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
key24=$(printf '%s' 'abcdef0123456789abcdef0123456789127.0.0.1' | md5sum | cut -c1-32 | tr a-f A-F | cut -c1-24)
plain3='13800000000'
c3=$(printf '%s' "$plain3" | openssl enc -des-ede3-cbc -K "$(hexof "$key24")" -iv "$(hexof 93851274)" | base64 -w0)
printf '{"key": "%s", "plain": "%s", "base64": "%s"}\n' "$key24" "$plain3" "$c3" > vector-3des.json
