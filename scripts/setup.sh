#!/usr/bin/env bash
# Installs what Brovinta needs on Debian 12, builds it, and either starts the program or runs
# every test.
#   scripts/setup.sh run    build (release) and start the program
#   scripts/setup.sh test   build with AddressSanitizer/UBSan and libFuzzer (clang), run all tests
#   scripts/setup.sh bench  build and run the engine benchmarks
#   scripts/setup.sh package  build (release) the .deb and the portable .tar.gz into build/package
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-run}

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libxkbcommon-dev libsodium-dev libsimpleini-dev libglpk-dev fonts-wine qt6-translations-l10n)
case "$mode" in
  # The desktop and MIME tools check the installed desktop entry and test-file type.
  # lintian, dpkg-dev, file and appstream check the .deb the tests build.
  test) packages+=(clang libclang-rt-14-dev clang-format desktop-file-utils shared-mime-info
                   dpkg-dev file lintian appstream) ;;
  # BuDDy (libbdd-dev) is the peer the formula benchmark holds our decision diagrams to.
  bench) packages+=(libbenchmark-dev libbdd-dev) ;;
  # dpkg-shlibdeps (dpkg-dev) and file find the .deb's library dependencies.
  package) packages+=(dpkg-dev file) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
case "$mode" in
  run)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROVINTA_TESTS=OFF
    cmake --build build/release -j "$jobs"
    exec build/release/brovinta "${@:2}"
    ;;
  test)
    # Every source keeps the house format; a diff fails the run before anything is built.
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
    cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DBROVINTA_SANITIZE=ON -DBROVINTA_FUZZ=ON
    cmake --build build/check -j "$jobs"
    export QT_QPA_PLATFORM=offscreen
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build/check --output-on-failure -j "$jobs"
    ;;
  bench)
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROVINTA_TESTS=OFF -DBROVINTA_BENCH=ON
    cmake --build build/bench -j "$jobs"
    for b in build/bench/bench/*/bench_*; do
      [ -f "$b" ] && [ -x "$b" ] && "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
    done
    ;;
  package)
    cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROVINTA_TESTS=OFF
    cmake --build build/package -j "$jobs"
    (cd build/package && cpack -G DEB && cpack -G TGZ)
    ls -l build/package/*.deb build/package/*.tar.gz
    ;;
  *)
    echo "usage: $0 run|test|bench|package" >&2
    exit 2
    ;;
esac
