// The ClearScreen channel: its child slots, and the pass that clears the device in its colour.
#include "clearscreen/clear_screen.h"

#include "clearscreen/color_component.h"
#include "clearscreen/copy_text.h"
#include "host/value_channel.h"

namespace {

const char MissingGraphicsMessage[] = "Couldn't initialize Direct Graphics !";
const int ChildSlotCount = 4;  // the host decides what slot 3 holds
const int ColorSlotCount = 3;
const char* const ColorSlotLabels[ColorSlotCount] = {"R", "G", "B"};

unsigned char ReadColorComponent(Ozm_Channel* child) {
  if (!child) return 0;
  return ColorComponent(static_cast<Value*>(child)->GetValue());
}

}  // namespace

Wim_DX8_ClearScreen::Wim_DX8_ClearScreen()
    : Ozm_Channel(), clearZBuffer(true), clearColorBuffer(true), clearStencilBuffer(true) {
  SetChannelName(ClearScreenName);
  directGraphics =
      static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
  if (!directGraphics) engine->showDebugMessage(MissingGraphicsMessage);

  ChildCreation record;
  SetChildCreationCount(ChildSlotCount);
  CopyText(record.type.name, "Value");
  for (int slot = 0; slot < ColorSlotCount; ++slot) {
    record.type.primaryGuid = ValueTypeGuid;
    record.childIndex = slot;
    record.hostFlag2 = 1;
    CopyText(record.label, ColorSlotLabels[slot]);
    SetChildCreateType(record, slot);
  }
}

Wim_DX8_ClearScreen::Wim_DX8_ClearScreen(const Wim_DX8_ClearScreen& source)
    : Ozm_Channel(source),
      directGraphics(source.directGraphics),
      clearZBuffer(source.clearZBuffer),
      clearColorBuffer(source.clearColorBuffer),
      clearStencilBuffer(source.clearStencilBuffer) {}

Wim_DX8_ClearScreen& Wim_DX8_ClearScreen::operator=(const Wim_DX8_ClearScreen& source) {
  Ozm_Channel::operator=(source);
  directGraphics = source.directGraphics;
  clearZBuffer = source.clearZBuffer;
  clearColorBuffer = source.clearColorBuffer;
  clearStencilBuffer = source.clearStencilBuffer;
  return *this;
}

// The engine owns the DirectGraphics channel: nothing here is released.
Wim_DX8_ClearScreen::~Wim_DX8_ClearScreen() {}

void Wim_DX8_ClearScreen::CallChannel() {
  if (!directGraphics) return;
  if (!directGraphics->GetDevice()) return;
  if (!CheckRenderCount()) return;

  const unsigned char red = ReadColorComponent(GetChild(0));
  const unsigned char green = ReadColorComponent(GetChild(1));
  const unsigned char blue = ReadColorComponent(GetChild(2));
  const D3DCOLOR color = (static_cast<D3DCOLOR>(red) << 16) | (static_cast<D3DCOLOR>(green) << 8) |
                         static_cast<D3DCOLOR>(blue);

  const bool stencilMayBeCleared = directGraphics->HasStencilBuffer();
  // The device is asked for again; should it have gone meanwhile, there is nothing to clear.
  IDirect3DDevice9* device = directGraphics->GetDevice();
  if (!device) return;
  DWORD flags = 0;
  if (clearColorBuffer) flags |= D3DCLEAR_TARGET;
  if (clearZBuffer) flags |= D3DCLEAR_ZBUFFER;
  if (clearStencilBuffer && stencilMayBeCleared) flags |= D3DCLEAR_STENCIL;
  device->Clear(0, nullptr, flags, color, 1.0f, 0);
}

void Wim_DX8_ClearScreen::DoDependencyInit(Ozm_List* dependencies) {
  AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
}

void Wim_DX8_ClearScreen::SetClearColorBuffer(bool clear) {
  clearColorBuffer = clear;
}
bool Wim_DX8_ClearScreen::GetClearColorBuffer() {
  return clearColorBuffer;
}
void Wim_DX8_ClearScreen::SetClearZBuffer(bool clear) {
  clearZBuffer = clear;
}
bool Wim_DX8_ClearScreen::GetClearZBuffer() {
  return clearZBuffer;
}
void Wim_DX8_ClearScreen::SetClearStencilBuffer(bool clear) {
  clearStencilBuffer = clear;
}
bool Wim_DX8_ClearScreen::GetClearStencilBuffer() {
  return clearStencilBuffer;
}
