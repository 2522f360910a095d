// The process's environment variables, copied, to tell what a module set, changed or removed.
#include "channel-host/harness/host_state/environment_state.h"

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
extern char** environ;
#endif

namespace {

size_t NameLength(const char* entry) {
  // On Windows a name may begin with '=' (the working folder of each drive).
  const char* equals = strchr(entry[0] == '=' ? entry + 1 : entry, '=');
  return equals ? static_cast<size_t>(equals - entry) : strlen(entry);
}

// FNV-1a, fed every byte of every entry in the order the process holds them; never 0.
unsigned long long Mixed(unsigned long long checksum, const char* text) {
  for (; *text; ++text)
    checksum = (checksum ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
  checksum *= 1099511628211ull;
  return checksum ? checksum : 1;
}

// The name of the variable `entry` sets, as a line shows it.
void NameOf(char* room, size_t size, const char* entry) {
  char name[64];
  const size_t length = NameLength(entry);
  FormatText(name, sizeof name, "%.*s",
             static_cast<int>(length < sizeof name ? length : sizeof name - 1), entry);
  FormatText(room, size, "%s", ShownText(name).text);
}

// A value as a line shows it: quoted, and cut to leave room for the rest of the line.
void Quoted(char* room, size_t size, const char* value) {
  char cut[64];
  FormatText(cut, sizeof cut, "%s", ShownText(value).text);
  FormatText(room, size, "\"%s\"", cut);
}

}  // namespace

void EnvironmentState::Add(const char* entry) {
  const size_t length = strlen(entry) + 1;
  if (beyondRoom == 0 && used + length <= Room) {
    memcpy(entries + used, entry, length);
    used += length;
  } else {
    beyondRoom = Mixed(beyondRoom ? beyondRoom : 14695981039346656037ull, entry);
  }
}

void EnvironmentState::Take() {
  used = 0;
  beyondRoom = 0;
#if defined(_WIN32)
  char* block = GetEnvironmentStringsA();
  if (!block) return;
  for (const char* entry = block; *entry; entry += strlen(entry) + 1) Add(entry);
  FreeEnvironmentStringsA(block);
#else
  for (char** entry = environ; entry && *entry; ++entry) Add(*entry);
#endif
}

const char* EnvironmentState::ValueOf(const char* entry) const {
  const size_t name = NameLength(entry);
  for (size_t at = 0; at < used; at += strlen(entries + at) + 1) {
    const char* candidate = entries + at;
    if (NameLength(candidate) == name && strncmp(candidate, entry, name) == 0) {
      return candidate[name] ? candidate + name + 1 : candidate + name;
    }
  }
  return nullptr;
}

bool EnvironmentState::Differs(const EnvironmentState& later, char* what, size_t whatSize) const {
  if (later.used == used && later.beyondRoom == beyondRoom &&
      memcmp(later.entries, entries, used) == 0) {
    return false;
  }
  char from[72] = "unset", to[72];
  // A variable set or changed, then one removed.
  for (size_t at = 0; at < later.used; at += strlen(later.entries + at) + 1) {
    const char* entry = later.entries + at;
    const char* was = ValueOf(entry);
    const char* is = later.ValueOf(entry);
    if (was && strcmp(was, is) == 0) continue;
    if (was) Quoted(from, sizeof from, was);
    Quoted(to, sizeof to, is);
    char name[72];
    NameOf(name, sizeof name, entry);
    FormatText(what, whatSize, "the environment variable %s went from %s to %s", name, from, to);
    return true;
  }
  for (size_t at = 0; at < used; at += strlen(entries + at) + 1) {
    const char* entry = entries + at;
    if (later.ValueOf(entry)) continue;
    Quoted(from, sizeof from, ValueOf(entry));
    char name[72];
    NameOf(name, sizeof name, entry);
    FormatText(what, whatSize, "the environment variable %s went from %s to unset", name, from);
    return true;
  }
  FormatText(what, whatSize, "the environment changed, past the first %lu bytes of it",
             static_cast<unsigned long>(Room));
  return true;
}
