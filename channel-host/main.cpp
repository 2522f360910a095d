// channel-host: loads channel modules as the host engine does and runs them on the stand-in
// host library.
#include <stdio.h>
#include <string.h>

#include "info_command.h"
#include "run_command.h"
#include "run_options.h"
#include "validate_command.h"

int main(int argc, char** argv) {
  if (argc >= 2 && !strcmp(argv[1], "run")) return RunCommand(argc - 2, argv + 2);
  if (argc >= 2 && !strcmp(argv[1], "info")) return InfoCommand(argc - 2, argv + 2);
  if (argc >= 2 && !strcmp(argv[1], "validate")) return ValidateCommand(argc - 2, argv + 2);
  fprintf(stderr,
          "channel-host: %s\nusage: %s\n       channel-host info MODULE\n"
          "       channel-host validate MODULE [--only NAME[,NAME...]]... [--json]\n",
          argc < 2 ? "a command is needed" : "unknown command", RunUsage);
  return 2;
}
