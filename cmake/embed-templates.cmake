# cmake -DTEMPLATES=FOLDER -DOUTPUT=FILE -P embed-templates.cmake
# The files of a new module, as channel-host new-module writes them: each FOLDER/PATH.in becomes
# a row of moduleTemplates, its PATH and its text, made into C++ at build time so that the
# templates live only in FOLDER.
file(GLOB_RECURSE templates RELATIVE ${TEMPLATES} LIST_DIRECTORIES false ${TEMPLATES}/*.in)
list(SORT templates)
set(rows "")
foreach(template ${templates})
  file(READ ${TEMPLATES}/${template} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" text "${bytes}")
  string(REGEX REPLACE "\\.in$" "" path ${template})
  if(path MATCHES "\\.sh$")
    set(executable true)
  else()
    set(executable false)
  endif()
  string(APPEND rows "    {\"${path}\", \"${text}\", ${executable}},\n")
endforeach()
list(LENGTH templates count)
file(WRITE ${OUTPUT}.new
"// The files of a new module, from sdk/template, made into text at build time.
#include \"channel-host/commands/module_templates.h\"

const ModuleTemplate moduleTemplates[] = {
${rows}};
const int moduleTemplateCount = ${count};
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
