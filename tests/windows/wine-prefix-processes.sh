# wine-prefix-processes.sh: sourced by the Wine scripts that look for what runs in a prefix.

# prefix_processes PREFIX: "PID COMMAND LINE" of each process running in the prefix (Wine keeps
# WINEPREFIX in the environment of each), the Wine server included.
prefix_processes() {
  local environ pid
  for environ in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | sed 's/ *$//')"
  done
}
