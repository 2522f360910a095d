// channel-host run as a user runs it, from a shell: its exit status, output and peak memory.
#include "tests/host_program.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Outcome RunChannelHost(const std::string& arguments, const std::string& scratch,
                       const std::string& shellPrefix) {
  const std::string out = scratch + ".out", err = scratch + ".err";
  const std::string command = shellPrefix + " " + std::string(CHANNEL_HOST_PATH) + " " + arguments +
                              " >" + out + " 2>" + err;
  // A shell of its own rather than system(), so that wait4 gives this run's peak memory alone.
  const pid_t shell = fork();
  if (shell == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  rusage usage{};
  if (shell < 0 || wait4(shell, &status, 0, &usage) != shell) return Outcome{-1, 0, "", ""};
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss, ReadAll(out),
                  ReadAll(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return outcome;
}
