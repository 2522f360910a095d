// The host's dependency list: the type GUIDs that channels declare through AddChannelGuidDepend.
#pragma once

#include "host/export.h"
#include "host/guid.h"

class VELTRANE_API Ozm_List {
 public:
  static const int Capacity = 32;

  // False when the list is full.
  bool Add(const GUID& typeGuid);
  int Count() const { return count; }
  const GUID& At(int index) const { return guids[index]; }

 private:
  GUID guids[Capacity];
  int count = 0;
};
