#!/usr/bin/env bash
# Builds the Debian package build/sonvale_<version>_<arch>.deb: the programs
# built for /usr in build-package/ (tests left out) with Debian's build flags
# for packages, hardening included, and packaged by CPack, depending on the
# Debian packages of the libraries they link (found by dpkg-shlibdeps) and
# recommending libasound2-plugins. scripts/check-package.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file

# dpkg-buildflags: -D_FORTIFY_SOURCE=2, the stack protector, format checks,
# -Wl,-z,relro and -Wl,-z,now (Debian's compiler makes position-independent
# executables by itself). Given on every configure, so a build folder made
# before keeps no old flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DSONVALE_BUILD_TESTS=OFF "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/sonvale_*.deb
(cd build-package && cpack -G DEB >/dev/null)

mkdir -p build
deb=$(ls build-package/sonvale_*.deb)
rm -f build/sonvale_*.deb
cp "$deb" build/
echo "build/$(basename "$deb")"
