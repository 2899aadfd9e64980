#!/usr/bin/env bash
# Lists the functions the app runs from launch until it sits idle in the tray
# (signed in, no window open), which the link places together. It records one
# idle launch of the memory run under callgrind, in the private test session,
# and writes the list to src/app/launch-functions.txt.
#   bash scripts/launch-functions.sh
# Needs valgrind and a built tree (QUILLORY_BUILD_DIR, default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
list="$root/src/app/launch-functions.txt"
work=$(mktemp -d)
cp "$list" "$work/previous"
# Put back the previous list unless a new one was made.
trap 'cp "$work/previous" "$list"; rm -rf "$work"' EXIT

# The app is recorded as linked without the list: callgrind does not see
# functions placed outside the code's usual section.
grep '^#' "$work/previous" > "$list" || true

# The memory run's first launch signs in; the next one is the idle launch.
cat > "$work/wrap" <<WRAP
#!/usr/bin/env bash
if [ ! -e "$work/signed-in" ]; then touch "$work/signed-in"; exec "\$@"; fi
exec valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/launch.%p" "\$@"
WRAP
chmod +x "$work/wrap"
# Under callgrind the app runs some 50 times slower: it is given 15 s to settle.
QUILLORY_APP_WRAPPER="$work/wrap" QUILLORY_BENCH_LAUNCHES=1 QUILLORY_BENCH_USE_RUNS=0 QUILLORY_BENCH_SETTLE_MS=15000 \
  bash "$root/scripts/test.sh" --run "$build/bench/bench_memory" > "$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; exit 1; }

python3 - "$work" > "$work/new" <<'PY'
import glob, re, sys

# Callgrind names each object and function in full once, then by number.
names = {"ob": {}, "fn": {}}
seen, order = set(), []
for path in sorted(glob.glob(sys.argv[1] + "/launch.*")):
    current_object = None
    for line in open(path, errors="replace"):
        m = re.match(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        called, kind, number, name = m.groups()
        if name:
            names[kind][number] = name
        if called:
            continue
        if kind == "ob":
            current_object = names["ob"].get(number, "")
        elif current_object and current_object.endswith("/quillory"):
            function = re.sub(r"'\d+$", "", names["fn"].get(number, ""))
            if function.startswith("_Z") or re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", function):
                # A constructor or destructor runs under its complete-object
                # name (C1, D1); the compiler emits the base-object one (C2,
                # D2) and names its section after it. A constructor template
                # has its template arguments (I...) after the name.
                for name in (function, re.sub(r"([CD])1([EI])", r"\g<1>2\g<2>", function)):
                    if name not in seen:
                        seen.add(name)
                        order.append(name)
print("# Functions the app runs from launch until it sits idle in the tray, as")
print("# callgrind listed them. Made by scripts/launch-functions.sh.")
print("\n".join(order))
PY
cp "$work/new" "$work/previous"
echo "launch-functions: $(grep -vc '^#' "$work/new") functions; build again to place them"
