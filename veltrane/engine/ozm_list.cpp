// The host's dependency list of the type GUIDs channels declare.
#include "veltrane/engine/ozm_list.h"

bool Ozm_List::Add(const GUID& typeGuid) {
  if (count == Capacity) return false;
  guids[count++] = typeGuid;
  return true;
}
