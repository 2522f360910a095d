// ModuleSymbols over an ELF shared object: the defined and the undefined entries of its dynamic
// symbol table. A file has one such table; a damaged one may give many over the same symbols,
// so the entries read are counted over every table.
#include <elf.h>
#include <string.h>

#include "channel-host/harness/module_file/module_symbols.h"
#include "veltrane/base/format_text.h"

bool ModuleSymbols::ParseElf(char* error, size_t errorSize) {
  auto fits = [this](unsigned long long offset, unsigned long long count) {
    return offset <= size && count <= size - offset;
  };
  Elf64_Ehdr header;
  if (!fits(0, sizeof header) || memcmp(bytes, ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64) {
    FormatText(error, errorSize, "not a 64-bit ELF shared object");
    return false;
  }
  memcpy(&header, bytes, sizeof header);
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(header.e_shoff, static_cast<unsigned long long>(header.e_shnum) * sizeof(Elf64_Shdr))) {
    FormatText(error, errorSize, "its section table does not fit in the file");
    return false;
  }
  auto section = [&](unsigned index) {
    Elf64_Shdr found;
    memcpy(&found, bytes + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof found);
    return found;
  };
  unsigned long long entriesRead = 0;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        !fits(symbols.sh_offset, symbols.sh_size)) {
      FormatText(error, errorSize, "its dynamic symbol table does not fit in the file");
      return false;
    }
    const Elf64_Shdr names = section(symbols.sh_link);
    if (!fits(names.sh_offset, names.sh_size)) {
      FormatText(error, errorSize, "its dynamic symbol names do not fit in the file");
      return false;
    }
    entriesRead += symbols.sh_size / sizeof(Elf64_Sym);
    if (entriesRead > MaxModuleNames) {
      FormatText(error, errorSize, "more than %d dynamic symbols: not a real module",
                 MaxModuleNames);
      return false;
    }
    for (unsigned long long at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      memcpy(&symbol, bytes + symbols.sh_offset + at, sizeof symbol);
      if (symbol.st_name == 0) continue;  // no name
      const char* name = TextAt(names.sh_offset + symbol.st_name, names.sh_offset + names.sh_size);
      if (!name) {
        FormatText(error, errorSize,
                   "the name of dynamic symbol %llu has no end in its string table (within %lu "
                   "bytes)",
                   at / sizeof(Elf64_Sym), MaxModuleNameLength);
        return false;
      }
      if (!name[0]) continue;
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      const bool noted = symbol.st_shndx == SHN_UNDEF
                             ? binding == STB_WEAK || imports.Add(nullptr, name)
                             : (binding != STB_GLOBAL && binding != STB_WEAK) ||
                                   ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
                                   exports.Add(nullptr, name);
      if (!noted) {
        FormatText(error, errorSize, "no memory for its symbols");
        return false;
      }
    }
  }
  return true;
}
