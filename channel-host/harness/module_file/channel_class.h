// The class of a module's channel instances, as its export table shows it, with its copy
// operations, so that any module's copies can be made without knowing its type.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/raw_channel.h"
#include "veltrane/module_file/module_loader.h"

typedef void*(MEMBER_CALL* CopyOperation)(void* self, const void* source);

// The class of InitDLL's instances, found in the module's export table by the decorated names
// of its copy constructor and assignment (the one whose exported table of virtual operations the
// instance points at, or the only one), with the size of an instance, which the heap block
// InitDLL gives it tells.
struct ChannelClass {
  char name[96] = "";
  // The operations' decorated names, by which another process finds them again.
  char constructorName[160] = "";
  char assignmentName[160] = "";
  CopyOperation construct = nullptr;
  CopyOperation assign = nullptr;
  size_t instanceSize = 0;  // 0 when the instance came from no heap block the host saw
};

// False, with why in `why`, when the exports show no such class. Makes and deletes one instance.
bool FindChannelClass(const char* path, const ChannelModule& module, ChannelClass& found, char* why,
                      size_t whySize);

// The class as another process found it, by its operations' decorated names (empty: none) and
// its instances' size.
void ChannelClassByNames(const ChannelModule& module, const char* constructorName,
                         const char* assignmentName, size_t instanceSize, ChannelClass& found);

// A copy of `source` made by the class's copy constructor, in a block of the module's heap, or
// null when it cannot be made.
Ozm_Channel* CopyOf(const ChannelClass& type, Ozm_Channel* source);
// `source` assigned to `target` by the class's assignment.
void Assign(const ChannelClass& type, Ozm_Channel* target, Ozm_Channel* source);
