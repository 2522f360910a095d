#include "host_program.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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
  const int status = std::system(command.c_str());
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return outcome;
}
