#!/usr/bin/env bash
# Makes the seed corpus of every fuzz target with patchlib, from the demo catalogues:
#   fuzz/make_seeds.sh PATCHLIB SOURCE_DIR OUT_DIR
# OUT_DIR/<target>/ gets the files of that target's format.
set -euo pipefail
patchlib=$1 src=$2 out=$3
catalogues=$src/tests/fixtures/catalogues/demo

rm -rf "$out"
mkdir -p "$out"/{bk_dat_lib_content,chunk_container,zlib_inflate,index_ini,read_catalogue} "$out/work"
w=$out/work

# A whole published tree: data files, the compressed list, the index container.
"$patchlib" publish --key 1f2e3d4c "$catalogues" "$w/lib" >/dev/null
"$patchlib" publish --data-key 00 --p0 "" --m0 list.z --rp sub/ "$catalogues" "$w/lib2" >/dev/null
cp "$w/lib/indexfenu.dat" "$out/chunk_container/published.dat"
cp "$w/lib2/indexfenu.dat" "$out/chunk_container/published-nokey.dat"
cp "$w/lib/v1/index.z" "$out/zlib_inflate/index.z"
for z in "$w"/lib/fenu/*.z; do cp "$z" "$out/zlib_inflate/$(basename "$z")"; done

# The texts inside: the file list and the index's [info] section.
"$patchlib" inflate "$w/lib/v1/index.z" "$out/index_ini/index.txt"
"$patchlib" decode "$w/lib/indexfenu.dat" "$w/info.txt"
tr -d '\0' <"$w/info.txt" >"$out/index_ini/info.txt"

# Containers of several chunks, stored and LZO1X, with and without a key word.
"$patchlib" container --stored --chunk-size 64 "$out/index_ini/index.txt" "$out/chunk_container/stored.dat"
"$patchlib" container --lzo --chunk-size 256 --key a5a5a5a5 "$out/index_ini/index.txt" "$out/chunk_container/lzo.dat"

# Data files and the catalogue bodies they carry (key byte 0 keeps the body readable).
for xml in "$catalogues"/*.xml; do
  name=$(basename "$xml" .xml)
  "$patchlib" datafile "$xml" "$out/bk_dat_lib_content/$name.dat"
  "$patchlib" datafile --data-key 00 "$xml" "$w/$name.plain"
  tail -c +81 "$w/$name.plain" >"$out/read_catalogue/$name.xml"
done
# Nesting at the reader's depth limit, just past it, far past it, and never closed: the
# parser recurses once per level, so these must be refused before parsing.
nest() {  # nest DEPTH CLOSED
  local open close
  open=$(printf '<a>%.0s' $(seq "$1")) close=""
  if [ "$2" = closed ]; then close=$(printf '</a>%.0s' $(seq "$1")); fi
  printf '<lib><Updates>%s%s</Updates></lib>' "$open" "$close"
}
nest 254 closed >"$out/read_catalogue/nest-at-limit.xml"
nest 255 closed >"$out/read_catalogue/nest-past-limit.xml"
nest 100000 closed >"$out/read_catalogue/nest-deep.xml"
nest 100000 open >"$out/read_catalogue/nest-unclosed.xml"

rm -rf "$w"
