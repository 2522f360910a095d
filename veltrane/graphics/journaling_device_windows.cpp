// Written against the C form of the device interface, whose table of operations it fills.
#define CINTERFACE
#include <d3d9.h>
#include <stdio.h>
#include <stdlib.h>

#include "veltrane/graphics/device_journal.h"
#include "veltrane/graphics/journaling_device.h"

namespace {

// The table pointer must stay the first member. A caller holds the address of this struct as an
// IDirect3DDevice9*, and the C form of that interface begins with lpVtbl, so a call through it
// finds `vtable` there.
struct JournalingDevice {
  IDirect3DDevice9Vtbl* vtable;
  IDirect3DDevice9* device;
  bool retired;
};

IDirect3DDevice9* Target(IDirect3DDevice9* journaling) {
  return reinterpret_cast<JournalingDevice*>(journaling)->device;
}

// The device is called first because its result is part of the record. It gets its own pointer in
// place of `self`, which its functions could not use as their object.
HRESULT STDMETHODCALLTYPE Clear(IDirect3DDevice9* self, DWORD rectCount, const D3DRECT* rects,
                                DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  IDirect3DDevice9* device = Target(self);
  const HRESULT result = device->lpVtbl->Clear(device, rectCount, rects, flags, color, z, stencil);
  JournalDeviceClear(rectCount, rects, flags, color, z, stencil, result,
                     reinterpret_cast<JournalingDevice*>(self)->retired);
  return result;
}

HRESULT STDMETHODCALLTYPE QueryInterface(IDirect3DDevice9* self, REFIID iid, void** object) {
  IDirect3DDevice9* device = Target(self);
  return device->lpVtbl->QueryInterface(device, iid, object);
}

ULONG STDMETHODCALLTYPE AddRef(IDirect3DDevice9* self) {
  IDirect3DDevice9* device = Target(self);
  return device->lpVtbl->AddRef(device);
}

ULONG STDMETHODCALLTYPE Release(IDirect3DDevice9* self) {
  IDirect3DDevice9* device = Target(self);
  return device->lpVtbl->Release(device);
}

// Never returns, so the arguments it cannot know do not matter.
void STDMETHODCALLTYPE UnexpectedOperation() {
  fprintf(stderr, "a channel called a device operation other than Clear\n");
  // abort need not flush open streams, so the message is pushed out first.
  fflush(stderr);
  abort();
}

IDirect3DDevice9Vtbl MakeTable() {
  IDirect3DDevice9Vtbl table;
  // The table holds nothing but function pointers, so it can be filled as an array of them. The
  // four real operations are set afterwards, since the loop would overwrite them.
  void** entries = reinterpret_cast<void**>(&table);
  for (size_t i = 0; i < sizeof table / sizeof(void*); ++i) {
    entries[i] = reinterpret_cast<void*>(&UnexpectedOperation);
  }
  table.QueryInterface = QueryInterface;
  table.AddRef = AddRef;
  table.Release = Release;
  table.Clear = Clear;
  return table;
}

IDirect3DDevice9Vtbl journalingTable;
bool tableMade = false;

}  // namespace

IDirect3DDevice9* NewJournalingDevice(IDirect3DDevice9* device) {
  if (!tableMade) {
    journalingTable = MakeTable();
    tableMade = true;
  }
  JournalingDevice* journaling = static_cast<JournalingDevice*>(malloc(sizeof(JournalingDevice)));
  if (!journaling) return nullptr;
  journaling->vtable = &journalingTable;
  journaling->device = device;
  journaling->retired = false;
  return reinterpret_cast<IDirect3DDevice9*>(journaling);
}

void RetireJournalingDevice(IDirect3DDevice9* journaling) {
  reinterpret_cast<JournalingDevice*>(journaling)->retired = true;
}

void DeleteJournalingDevice(IDirect3DDevice9* journaling) {
  free(journaling);
}
