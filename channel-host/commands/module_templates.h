// The files of a new module that `channel-host new-module` writes, from the SDK's sdk/template
// (made into text at build time, cmake/embed-templates.cmake): each a path in the module's
// folder and a text, in both of which @NAME@, @GUID@ and @GUID_INITIALIZER@ stand for the
// module's name, its type GUID and that GUID as a C++ initializer.
#pragma once

struct ModuleTemplate {
  const char* path;
  const char* text;
  bool runnable;
};

extern const ModuleTemplate moduleTemplates[];
extern const int moduleTemplateCount;
