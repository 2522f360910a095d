// The ClearScreen module loaded from its GUID-named file as the host loads it, with the stand-in
// host's DirectGraphics shared and the journal recording.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clearscreen/clear_screen.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_loader.h"

// What the journal holds, then empties it.
std::vector<std::string> TakeJournal();

class HostedModule : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A channel made by InitDLL while `graphics` (or nothing) is shared.
  Wim_DX8_ClearScreen* NewChannel();
  // Three Value children; a missing value leaves its slot empty.
  void ConnectColor(Wim_DX8_ClearScreen* channel, std::vector<const float*> values);
  // Runs one pass in a new frame, with only its calls in the journal.
  std::vector<std::string> Pass(Wim_DX8_ClearScreen* channel);
  void ShareGraphics(const GraphicsSettings& settings);
  void ShareNoGraphics();

  ChannelModule module;
  std::unique_ptr<StandInDirectGraphics> graphics;
  std::vector<std::unique_ptr<StandInValue>> values;
  std::vector<std::unique_ptr<Ozm_Channel>> channels;
};

// The module's file, next to the host library in the host install folder.
const char* ModulePath();
