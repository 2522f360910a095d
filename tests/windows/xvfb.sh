# Sourced by the Wine scripts: an Xvfb display of their own.

# start_xvfb: starts an Xvfb on the first free display number and waits until it serves; sets
# xvfb_pid and xvfb_display (":N"). Its output goes nowhere, so that whoever reads the caller's
# output does not wait for it to end.
start_xvfb() {
  local ready number started
  exec {ready}<> <(:)
  Xvfb -displayfd "$ready" -screen 0 640x480x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$ready" number
  started=$?
  exec {ready}>&-
  if [ $started -ne 0 ]; then
    stop_xvfb "$xvfb_pid"
    echo "Xvfb did not start within 10 s" >&2
    return 1
  fi
  xvfb_display=:$number
}

# is_xvfb PID: whether PID is a running Xvfb (not one that has ended, nor a process that got its
# number since).
is_xvfb() {
  local name state
  [ -n "$1" ] && read -r _ name state _ 2>/dev/null <"/proc/$1/stat" &&
    [ "$name" = "(Xvfb)" ] && [ "$state" != Z ]
}

# stop_xvfb PID: ends that Xvfb and waits until it has.
stop_xvfb() {
  local signal
  for signal in TERM KILL; do
    is_xvfb "$1" || return 0
    kill -s $signal "$1" 2>/dev/null
    for _ in $(seq 50); do is_xvfb "$1" || return 0; sleep 0.2; done
  done
  return 1
}
