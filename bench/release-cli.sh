# Sourced by the benches that run kelto-cli: builds it (Release, without the tests) in
# build/bench and sets `repo`, `build` and `kelto`; the build's output shows only when it fails.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build/bench"
kelto="$build/cli/kelto-cli"
echo "Building kelto-cli (Release) in $build ..."
build_log=$(mktemp)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j2 --target kelto-cli; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"
