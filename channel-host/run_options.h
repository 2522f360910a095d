// The arguments of `channel-host run`.
#pragma once

#include <stddef.h>

#include "../veltrane/standin_direct_graphics.h"

struct RunOptions {
  const char* modulePath = nullptr;
  // --rgb R,G,B: a component left out leaves its child slot empty.
  bool hasComponent[3] = {false, false, false};
  double components[3] = {0.0, 0.0, 0.0};
  int frames = 1;
  GraphicsSettings graphics;
  const char* pngPath = nullptr;
  bool trace = false;
  bool noColor = false;
  bool noDepth = false;
  bool noStencil = false;
  const char* savePath = nullptr;
  const char* loadPath = nullptr;
};

inline constexpr const char RunUsage[] =
    "channel-host run MODULE [--rgb R,G,B] [--frames N] [--size WxH] [--no-stencil-buffer]\n"
    "                        [--no-device] [--no-color] [--no-depth] [--no-stencil]\n"
    "                        [--load FILE] [--save FILE] [--png FILE] [--trace]";

// False, with a one-line reason in `error`, when an argument is wrong. `arguments` follow "run".
bool ParseRunOptions(int count, char** arguments, RunOptions* options, char* error,
                     size_t errorSize);
