#!/usr/bin/env bash
# Sets up the machine, builds the client and starts it with the given
# arguments: in the directory it was called from when that holds "init.lua",
# else in the sample work directory of this repository.
#
# The sample also gets its generated assets and a loopback game server of
# its own on 127.0.0.1, on a free port; the client is told where both are:
#   --sample-assets=DIR               the generated thing, sprite and sound files
#   --sample-server=127.0.0.1:PORT    the server's address
#   --sample-server-rsa=N:E           the server's public RSA key (decimal)
# The server is stopped when the client exits, and ends with this script
# however it ends. A work directory of the user's own gets no server.
#
# The client is built here from this checkout: "--no-update" keeps a build
# given the product's signing key from replacing itself with a release (a
# build without a key makes no update check anyway).
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/setup.sh
build_dir=${QEN_BUILD_DIR:-build}
case "$build_dir" in
  /*) ;;
  *) build_dir="$repo/$build_dir" ;;
esac
client="$build_dir/src/quennith"

if [ -f "$caller_dir/init.lua" ]; then
  QEN_BUILD_TARGETS=quennith bash scripts/build.sh
  cd "$caller_dir"
  exec "$client" --no-update "$@"
fi

work_dir="$repo/sample"
echo "No init.lua in $caller_dir: starting the sample in $work_dir"
QEN_BUILD_TARGETS="quennith qen-game-server sample_assets sample_imagery" bash scripts/build.sh

server_out=$(mktemp)
server_pid=
client_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
  rm -f "$server_out"
}
trap stop_server EXIT
# A stop asked of the script is passed on to the client, which closes as
# its window would; the server follows once the client has gone.
trap '[ -n "$client_pid" ] && kill -TERM "$client_pid" 2>/dev/null' INT TERM HUP

"$build_dir/tests/qen-game-server" --sample >"$server_out" &
server_pid=$!
# Its port and key come first, one "name value" line each.
for _ in $(seq 100); do
  grep -q '^rsa-e ' "$server_out" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The sample's game server did not start." >&2
    exit 1
  fi
  sleep 0.1
done
port=$(sed -n 's/^port //p' "$server_out")
rsa_n=$(sed -n 's/^rsa-n //p' "$server_out")
rsa_e=$(sed -n 's/^rsa-e //p' "$server_out")
if [ -z "$port" ] || [ -z "$rsa_n" ] || [ -z "$rsa_e" ]; then
  echo "The sample's game server gave no port and key within 10 s." >&2
  exit 1
fi
echo "The sample's game server listens on 127.0.0.1:$port"

cd "$work_dir"
status=0
"$client" --no-update "--sample-assets=$build_dir/sample-assets" "--sample-server=127.0.0.1:$port" "--sample-server-rsa=$rsa_n:$rsa_e" "$@" &
client_pid=$!
# A trapped signal ends the first wait early; the client's own end is the
# status that counts.
wait "$client_pid" || status=$?
while kill -0 "$client_pid" 2>/dev/null; do
  status=0
  wait "$client_pid" || status=$?
done
client_pid=
exit "$status"
