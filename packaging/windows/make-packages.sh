#!/usr/bin/env bash
# Gathers the Windows programs, the README and the licences in BUILD/package,
# then makes the NSIS installer and the zip beside them.
# Usage: make-packages.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3
package=$build_dir/package
rm -rf "$package"
mkdir -p "$package/licences"
cp "$build_dir/glimpt10.exe" "$build_dir/glimpt10.scr" "$package/"
cp "$source_dir/README.md" "$package/"
# The program reads its settings in the folder it runs in: the zip ships them beside it.
cp "$source_dir/SAVEDELA.Y" "$package/"
cp "$source_dir/fonts/LICENSE-fonts.txt" "$package/licences/"
# The parts built into the programs: the GCC and mingw-w64 runtimes, linked statically.
for doc in gcc-mingw-w64-base:GCC-runtime mingw-w64-common:mingw-w64; do
  if [ -f "/usr/share/doc/${doc%%:*}/copyright" ]; then
    cp "/usr/share/doc/${doc%%:*}/copyright" "$package/licences/${doc##*:}.txt"
  fi
done
installer=$build_dir/glimpt10-$version-setup.exe
makensis -V2 -DVERSION="$version" -DBUILD="$build_dir" \
  -DICON="$source_dir/packaging/windows/glimpt10.ico" -DOUT="$installer" "$source_dir/packaging/windows/glimpt10.nsi"
zip_file=$build_dir/glimpt10-$version-windows.zip
rm -f "$zip_file"
(cd "$package" && zip -q -r -X "$zip_file" glimpt10.exe glimpt10.scr SAVEDELA.Y README.md licences)
echo "packages: $installer $zip_file"
