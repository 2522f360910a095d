// The module-image reader over small images of each format, class and byte order, whole and
// damaged: the loader's reason to refuse each and the reader's names or its reason, side by side.
#include "veltrane/module_file/module_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds tiny PE and ELF files byte by byte in memory, so that one field can be spoiled at a known
// offset. PeImage and ElfImage write through Image, and their zero-filled buffer supplies the
// fields they leave unset, including the terminators of strings and tables. Each row of the test
// picks a builder, may damage what it made, and passes the same bytes to ModuleImageFitsItsHeaders
// and then to ListModuleImageNames, with Names collecting what the second reports. Every row
// builds its own image, so damage does not carry over.
struct Image {
  std::vector<unsigned char> bytes;
  bool pe;
  bool wide;
  bool bigEndian;

  // Writes the low `size` bytes of value in the image's byte order: 3 in two bytes becomes 03 00,
  // or 00 03 when big-endian. Nothing checks the bounds, so the field must lie inside bytes.
  void Put(size_t at, unsigned long long value, int size) {
    for (int i = 0; i < size; ++i) {
      bytes[at + (bigEndian ? size - 1 - i : i)] = static_cast<unsigned char>(value >> 8 * i);
    }
  }
  // Copies no terminator; the zeros already in the buffer end the string, so texts need a gap
  // after them.
  void PutText(size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(at));
  }
};

// A PE image of 1024 bytes: one section, ".rdata", of the file's second half at address
// 0x1000, holding an export directory of "GetType" and the import of "HostCall" from Host.dll.
const size_t PeOptionalHeader = 0x58;
// The optional header is 96 bytes, or 112 in PE32+, followed by 16 directories of 8 bytes: 224 or
// 240 in all. The table thus starts at byte 312 or 328.
size_t PeSectionTable(bool wide) {
  return PeOptionalHeader + (wide ? 240 : 224);
}
size_t PeDirectory(bool wide, int index) {
  return PeOptionalHeader + (wide ? 112 : 96) + 8 * index;
}
const size_t PeImports = 0x240;  // the import descriptors' file offset

// An address in the section becomes a file offset by taking off 0x1000 and adding 0x200, so 0x1040
// is PeImports at 0x240. Moving a piece means changing both its offset and the address that points
// to it.
Image PeImage(bool wide) {
  Image image = {std::vector<unsigned char>(0x400), true, wide, false};
  image.PutText(0, "MZ");
  image.Put(0x3c, 0x40, 4);
  image.PutText(0x40, "PE");
  image.Put(0x44, wide ? 0x8664 : 0x14c, 2);
  image.Put(0x46, 1, 2);
  image.Put(0x54, PeSectionTable(wide) - PeOptionalHeader, 2);
  image.Put(PeOptionalHeader, wide ? 0x20b : 0x10b, 2);
  image.Put(PeOptionalHeader + 60, 0x200, 4);  // SizeOfHeaders
  // The count of directories, which sits 16 bytes further on in PE32+ because some fields before
  // it are wider.
  image.Put(PeOptionalHeader + (wide ? 108 : 92), 16, 4);
  image.Put(PeDirectory(wide, 0), 0x1000, 4);
  image.Put(PeDirectory(wide, 1), 0x1040, 4);
  const size_t section = PeSectionTable(wide);
  image.PutText(section, ".rdata");
  // Size in memory, address, size in the file and offset in the file, in that order.
  image.Put(section + 8, 0x200, 4);
  image.Put(section + 12, 0x1000, 4);
  image.Put(section + 16, 0x200, 4);
  image.Put(section + 20, 0x200, 4);
  image.Put(0x200 + 24, 1, 4);  // one exported name, its address in the table at 0x1080
  image.Put(0x200 + 32, 0x1080, 4);
  image.Put(PeImports, 0x10a0, 4);  // the names' table, the library's name, the bound table
  image.Put(PeImports + 12, 0x10c0, 4);
  image.Put(PeImports + 16, 0x10a0, 4);
  // The only entry of the exported names' table: address 0x10d0 is offset 0x2d0, where "GetType"
  // is put.
  image.Put(0x280, 0x10d0, 4);
  // An entry is as wide as the format's addresses. The zeros after it end the table, and those
  // after the first descriptor end the list of libraries.
  image.Put(0x2a0, 0x10e0, wide ? 8 : 4);
  image.PutText(0x2c0, "Host.dll");
  image.PutText(0x2d0, "GetType");
  image.PutText(0x2e2, "HostCall");  // after its two-byte hint
  return image;
}

// An ELF shared object of 0x200 bytes and its section table: one loaded segment of the whole
// file, a dynamic symbol table of "GetType" (defined), "HostCall" (undefined) and "Local" (a
// local symbol, neither), and its string table.
const size_t ElfStrings = 0x100, ElfSymbols = 0x140, ElfSections = 0x200;
size_t ElfHeader(bool wide) {
  return wide ? 64 : 52;
}
size_t ElfSectionEntry(bool wide) {
  return wide ? 64 : 40;
}
size_t ElfSection(bool wide, int index) {
  return ElfSections + ElfSectionEntry(wide) * index;
}

// The 32- and 64-bit layouts differ in the order of some fields as well as in their width, hence
// the pairs of offsets. The size comes from the end of the third section entry: 512 + 3 * 40 = 632
// bytes, or 512 + 3 * 64 = 704.
Image ElfImage(bool wide, bool bigEndian) {
  const int word = wide ? 8 : 4;
  const size_t symbolSize = wide ? 24 : 16;
  Image image = {std::vector<unsigned char>(ElfSection(wide, 3)), false, wide, bigEndian};
  // The literal is split because a hex escape takes in every hex digit that follows, and the E
  // would become part of it.
  image.PutText(0,
                "\x7f"
                "ELF");
  image.bytes[4] = wide ? 2 : 1;
  image.bytes[5] = bigEndian ? 2 : 1;
  image.bytes[6] = 1;
  image.Put(16, 3, 2);  // a shared object
  image.Put(wide ? 32 : 28, ElfHeader(wide), word);
  image.Put(wide ? 40 : 32, ElfSections, word);
  // One program header of 56 or 32 bytes, then three section headers; entry 0 of the sections
  // stays zero, as ELF reserves it.
  image.Put(wide ? 54 : 42, wide ? 56 : 32, 2);
  image.Put(wide ? 56 : 44, 1, 2);
  image.Put(wide ? 58 : 46, ElfSectionEntry(wide), 2);
  image.Put(wide ? 60 : 48, 3, 2);
  image.Put(ElfHeader(wide), 1, 4);  // loaded from offset 0
  // The segment's size in the file; its offset stays zero, so it covers the image exactly.
  image.Put(ElfHeader(wide) + (wide ? 32 : 16), image.bytes.size(), word);
  image.PutText(ElfStrings + 1, "GetType");
  image.PutText(ElfStrings + 9, "HostCall");
  image.PutText(ElfStrings + 18, "Local");
  // Section 0 means undefined, which makes "HostCall" an import. The 5 only has to be other than
  // zero: the image has no section 5, and the whole images are still expected to list.
  const struct {
    unsigned name, info, section;
  } symbols[] = {{1, 0x12, 5}, {9, 0x12, 0}, {18, 0x02, 5}};  // global and local functions
  for (int i = 0; i < 3; ++i) {
    // Starts one entry in, since symbol 0 is reserved and stays zero. That is why the table's size
    // below counts four symbols.
    const size_t at = ElfSymbols + symbolSize * (i + 1);
    image.Put(at, symbols[i].name, 4);
    image.Put(at + (wide ? 4 : 12), symbols[i].info, 1);
    image.Put(at + (wide ? 6 : 14), symbols[i].section, 2);
  }
  const size_t dynamicSymbols = ElfSection(wide, 1), strings = ElfSection(wide, 2);
  image.Put(dynamicSymbols + 4, 11, 4);
  image.Put(dynamicSymbols + (wide ? 24 : 16), ElfSymbols, word);
  image.Put(dynamicSymbols + (wide ? 32 : 20), 4 * symbolSize, word);
  // Links the symbols to section 2, the string table their name offsets are counted in.
  image.Put(dynamicSymbols + (wide ? 40 : 24), 2, 4);
  image.Put(dynamicSymbols + (wide ? 56 : 36), symbolSize, word);
  image.Put(strings + 4, 3, 4);
  image.Put(strings + (wide ? 24 : 16), ElfStrings, word);
  // 24 bytes reach just past the zero that ends "Local": 18 + 5 + 1.
  image.Put(strings + (wide ? 32 : 20), 24, word);
  return image;
}

// Builders without arguments, so that a table row can hold any of them as a plain function
// pointer.
Image Pe32() {
  return PeImage(false);
}
Image Pe32Plus() {
  return PeImage(true);
}
Image Elf32() {
  return ElfImage(false, false);
}
Image Elf64() {
  return ElfImage(true, false);
}
Image Elf32Big() {
  return ElfImage(false, true);
}
Image Elf64Big() {
  return ElfImage(true, true);
}

struct Names {
  std::vector<std::string> exports, imports;

  // Files each name by its kind. A PE import arrives with its library and is kept as
  // "Host.dll!HostCall"; a null library leaves the name alone.
  static bool Keep(void* names, ModuleNameKind kind, const char* library, const char* name) {
    Names& kept = *static_cast<Names*>(names);
    (kind == ModuleNameKind::Export ? kept.exports : kept.imports)
        .push_back(library ? std::string(library) + "!" + name : name);
    return true;
  }
};

// The two functions refuse different things, so a row may fail one and pass the other: a lost MZ
// gets by the loader's check but not the listing, while an oversized SizeOfHeaders does the
// reverse. The byte numbers follow from the damage: 100 sections of 40 bytes after byte 312 end at
// 4312, and 1000 program headers of 32 bytes after the 52-byte ELF header end at 32052. A change
// to the layout of an image changes these messages too.
TEST(ModuleImage, LoaderAndListsReadTheSameHeaders) {
  const struct {
    const char* name;
    Image (*make)();
    void (*damage)(Image&);
    const char* loaderReason;  // "" when the loader's check lets it through
    const char* listError;     // "" when the names are listed
  } cases[] = {
      {"PE32 whole", Pe32, nullptr, "", ""},
      {"PE32+ whole", Pe32Plus, nullptr, "", ""},
      {"ELF32 whole", Elf32, nullptr, "", ""},
      {"ELF64 whole", Elf64, nullptr, "", ""},
      {"ELF32 big-endian whole", Elf32Big, nullptr, "", ""},
      {"ELF64 big-endian whole", Elf64Big, nullptr, "", ""},

      {"PE cut in its DOS header", Pe32, [](Image& i) { i.bytes.resize(32); },
       "its DOS header ends at byte 64, past the end of the file (32 bytes)",
       "not a Windows module (no MZ header)"},
      {"PE without MZ", Pe32, [](Image& i) { i.bytes[0] = 'X'; }, "",
       "not a Windows module (no MZ header)"},
      {"PE header past the end", Pe32, [](Image& i) { i.Put(0x3c, 0x10000, 4); },
       "its PE header ends at byte 65560, past the end of the file (1024 bytes)",
       "not a Windows module (no PE header)"},
      {"PE without its signature", Pe32, [](Image& i) { i.bytes[0x41] = 'X'; }, "",
       "not a Windows module (no PE header)"},
      {"PE32+ cut in its optional header", Pe32Plus, [](Image& i) { i.bytes.resize(256); },
       "its optional header ends at byte 328, past the end of the file (256 bytes)",
       "its optional header does not fit in the file"},
      {"PE headers past the end", Pe32, [](Image& i) { i.Put(PeOptionalHeader + 60, 0x1000, 4); },
       "its headers (SizeOfHeaders) ends at byte 4096, past the end of the file (1024 bytes)", ""},
      {"PE section table past the end", Pe32, [](Image& i) { i.Put(0x46, 100, 2); },
       "its section table ends at byte 4312, past the end of the file (1024 bytes)",
       "its section table does not fit in the file"},
      {"PE32+ section data past the end", Pe32Plus,
       [](Image& i) { i.Put(PeSectionTable(true) + 20, 0x10000, 4); },
       "the raw data of its section .rdata ends at byte 66048, past the end of the file (1024 "
       "bytes)",
       "its export directory does not fit in the file"},
      {"PE export directory in no section", Pe32,
       [](Image& i) { i.Put(PeDirectory(false, 0), 0x7fff0000, 4); }, "",
       "its export directory points outside the file"},
      {"PE32+ imported names in no section", Pe32Plus,
       [](Image& i) { i.Put(PeImports, 0x7fff0000, 4); }, "",
       "the names imported from Host.dll point outside the file"},

      {"ELF64 cut in its header", Elf64, [](Image& i) { i.bytes.resize(32); },
       "its ELF header ends at byte 64, past the end of the file (32 bytes)",
       "its ELF header does not fit in the file"},
      {"ELF without its magic", Elf64, [](Image& i) { i.bytes[3] = 'G'; }, "",
       "not an ELF shared object (no ELF header)"},
      {"ELF32 of no class", Elf32, [](Image& i) { i.bytes[4] = 0; }, "",
       "its ELF class 0 is neither 32- nor 64-bit"},
      {"ELF32 program headers past the end", Elf32, [](Image& i) { i.Put(44, 1000, 2); },
       "its program header table ends at byte 32052, past the end of the file (632 bytes)", ""},
      {"ELF64 big-endian segment past the end", Elf64Big,
       [](Image& i) { i.Put(ElfHeader(true) + 32, 0x10000, 8); },
       "its loaded segment 0 ends at byte 65536, past the end of the file (704 bytes)", ""},
      {"ELF64 big-endian section table past the end", Elf64Big,
       [](Image& i) { i.Put(40, 0xfffffff0, 8); },
       "its section header table ends at byte 4294967472, past the end of the file (704 bytes)",
       "its section table does not fit in the file"},
      {"ELF64 sections of ELF32's size", Elf64, [](Image& i) { i.Put(58, 40, 2); }, "",
       "its section table does not fit in the file"},
      {"ELF32 big-endian symbols linked to no section", Elf32Big,
       [](Image& i) { i.Put(ElfSection(false, 1) + 24, 7, 4); }, "",
       "its dynamic symbol table does not fit in the file"},
      {"ELF64 string table cut short", Elf64,
       [](Image& i) { i.Put(ElfSection(true, 2) + 32, 4, 8); }, "",
       "the name of dynamic symbol 1 has no end in its string table (within 4096 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = c.make();
    if (c.damage) c.damage(image);
    const unsigned long size = static_cast<unsigned long>(image.bytes.size());
    // Taken after the damage, which may have shortened the bytes.
    const ModuleImage view = {image.bytes.data(), size, size};
    char reason[256] = "";
    // An empty expected reason stands for success, so its first character gives the expected
    // result.
    EXPECT_EQ(ModuleImageFitsItsHeaders(view, reason, sizeof reason), !c.loaderReason[0]);
    EXPECT_STREQ(reason, c.loaderReason);
    Names names;
    char error[256] = "";
    // Comes from the builder, not from the bytes, so an image that has lost its magic is still
    // read as its own format and gives that format's message.
    const ModuleImageFormat format = image.pe ? ModuleImageFormat::Pe : ModuleImageFormat::Elf;
    EXPECT_EQ(ListModuleImageNames(view, format, Names::Keep, &names, error, sizeof error),
              !c.listError[0]);
    EXPECT_STREQ(error, c.listError);
    // Names gathered before a refusal are not checked.
    if (c.listError[0]) continue;
    // Whole lists are compared, so "Local" turning up in either would fail.
    EXPECT_EQ(names.exports, std::vector<std::string>{"GetType"});
    EXPECT_EQ(names.imports, std::vector<std::string>{image.pe ? "Host.dll!HostCall" : "HostCall"});
  }
}

}  // namespace
