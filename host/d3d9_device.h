// The Direct3D 9 device that channels clear. On Windows it is the platform's own; elsewhere a
// minimal declaration of the one operation channels use, for the host's software device.
#pragma once

#if defined(_WIN32)
#include <d3d9.h>
#else
typedef unsigned int DWORD;
typedef DWORD D3DCOLOR;
typedef int HRESULT;

struct D3DRECT {
  int x1, y1, x2, y2;
};

#define D3D_OK 0
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086c)
#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

struct IDirect3DDevice9 {
  virtual HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};
#endif
