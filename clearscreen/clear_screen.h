// The ClearScreen channel: each evaluation clears the host's device with the colour of its three
// Value children, each buffer according to a flag of its own.
#pragma once

#include "clearscreen/module_export.h"
#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/ozm_channel.h"

inline constexpr char ClearScreenName[] = "ClearScreen";
inline constexpr GUID ClearScreenTypeGuid = {
    0xAB37DFCA, 0x32A2, 0x4A4B, {0x9D, 0xD9, 0x09, 0x28, 0x2E, 0xE3, 0x03, 0x7A}};

class CLEARSCREEN_API Wim_DX8_ClearScreen : public Ozm_Channel {
 public:
  Wim_DX8_ClearScreen();
  Wim_DX8_ClearScreen(const Wim_DX8_ClearScreen& source);
  Wim_DX8_ClearScreen& operator=(const Wim_DX8_ClearScreen& source);
  ~Wim_DX8_ClearScreen() override;

  void CallChannel() override;
  bool SaveChannel(OzmFileSaver& saver) override;
  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override;
  void DoDependencyInit(Ozm_List* dependencies) override;

  virtual void SetClearColorBuffer(bool clear);
  virtual bool GetClearColorBuffer();
  virtual void SetClearZBuffer(bool clear);
  virtual bool GetClearZBuffer();
  virtual void SetClearStencilBuffer(bool clear);
  virtual bool GetClearStencilBuffer();

 private:
  DirectGraphics* directGraphics;  // borrowed from the engine; null when the lookup failed
  bool clearZBuffer;
  bool clearColorBuffer;
  bool clearStencilBuffer;
};
