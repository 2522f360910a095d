// A stand-in for a real Direct3D 9 device, handed to channels in its place: Clear goes to the
// journal and on to the device; any other operation is a channel misusing the host's device and
// ends the process with a message.
#pragma once

#include "host/d3d9_device.h"

// Null when there is no memory for it. The stand-in holds no reference of its own to `device`.
IDirect3DDevice9* NewJournalingDevice(IDirect3DDevice9* device);
// Its clears are journaled as on a device the host has replaced.
void RetireJournalingDevice(IDirect3DDevice9* journaling);
void DeleteJournalingDevice(IDirect3DDevice9* journaling);
