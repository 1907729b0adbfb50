#!/usr/bin/env bash
# Builds the Debian package build/sonvale_<version>_<arch>.deb: the programs
# built for /usr in build-package/ (tests left out) and packaged by CPack,
# depending on the Debian packages of the libraries they link (found by
# dpkg-shlibdeps) and recommending libasound2-plugins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DSONVALE_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/sonvale_*.deb
(cd build-package && cpack -G DEB >/dev/null)

mkdir -p build
deb=$(ls build-package/sonvale_*.deb)
rm -f build/sonvale_*.deb
cp "$deb" build/
echo "build/$(basename "$deb")"
