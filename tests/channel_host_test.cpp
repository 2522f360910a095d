// channel-host as a user runs it: exit status, what it prints, and the PNG it writes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

class ChannelHost : public ::testing::Test {
 protected:
  // base serves both as the argument RunChannelHost needs and as the stem of the files that the
  // tests make, such as base + ".png".
  Outcome Run(const std::string& arguments) { return RunChannelHost(arguments, base); }

  // scratch must stay declared before base, as members are initialised in that order and base is
  // built from it. gtest makes a new fixture object for each test, so each has its own pair.
  const ScratchFolder scratch{"host"};
  const std::string base = scratch.Path("host");
};

const std::string Module = CLEARSCREEN_MODULE_PATH;

// Every pixel of an 8-bit RGB PNG, as 0xRRGGBB.
std::vector<unsigned> ReadPng(const std::string& path, int* width, int* height) {
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call. On failure the result is empty and width and height keep the caller's values, so callers
  // start them at 0.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set between the two calls: the first has filled in the picture's dimensions, and
  // the second converts to three bytes a pixel. PNG_IMAGE_SIZE depends on both, so the buffer is
  // sized after this. The stride of 0 below means rows without padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  std::vector<unsigned> pixels;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    pixels.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  }
  return pixels;
}

TEST_F(ChannelHost, WritesTheClearedTargetAsPng) {
  const Outcome outcome =
      Run("run " + Module + " --rgb 1,0.5,0 --size 32x16 --png " + base + ".png");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // The green of 0.5 becomes 0.5 * 255 = 127.5, truncated to 127, which is 0x7f.
  EXPECT_EQ(outcome.out,
            "ClearScreen: ran 1 frame on a 32x16 device; pixel (0,0) is 0xff7f00; "
            "wrote " +
                base + ".png\n");
  int width = 0, height = 0;
  const std::vector<unsigned> pixels = ReadPng(base + ".png", &width, &height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  // All 512 pixels are compared, not just the one that the program prints.
  EXPECT_EQ(pixels, std::vector<unsigned>(32 * 16, 0xff7f00));
}

TEST_F(ChannelHost, TraceShowsOnePassPerFrame) {
  // The empty middle part of 0,,1 leaves slot 1 without a child, which is not the same as giving
  // it 0: the trace then shows null for it.
  const Outcome outcome =
      Run("run " + Module + " --rgb 0,,1 --frames 2 --no-stencil-buffer --trace");
  EXPECT_EQ(outcome.status, 0);
  // Both lines are in one search string, so slot 2 must be asked for directly after slot 1.
  EXPECT_NE(outcome.out.find("[frame 1] GetChild(1) -> null\n[frame 1] GetChild(2) -> Value\n"),
            std::string::npos);
  // Without a stencil buffer the STENCIL flag must be absent. The colour is 0x000000ff because red
  // is 0, green has no child and blue is 1.
  EXPECT_NE(outcome.out.find("[frame 2] Clear(0, null, TARGET|ZBUFFER, 0x000000ff, 1, 0)"),
            std::string::npos);
}

TEST_F(ChannelHost, SettingsSurviveSaveAndLoad) {
  ASSERT_EQ(Run("run " + Module + " --no-depth --save " + base + ".chn").status, 0);
  // This run does not repeat --no-depth, so a missing ZBUFFER can only come from the loaded file.
  // The comma that ends the search text keeps further flags from passing unnoticed.
  const Outcome outcome = Run("run " + Module + " --load " + base + ".chn --trace");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("[frame 1] Clear(0, null, TARGET|STENCIL,"), std::string::npos);
}

TEST_F(ChannelHost, BlocksGivenReplaceTheSavedAndLoadedOnes) {
  ASSERT_EQ(Run("run " + Module + " --no-depth --save " + base + ".chn").status, 0);
  // --block comes after --load: the colour block is turned off, the loaded depth block kept
  // off unless given too.
  const Outcome outcome =
      Run("run " + Module + " --load " + base + ".chn --block CLCO=00 --block CLZB=01 --save " +
          base + ".chn --trace");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The file alone would give TARGET|STENCIL; CLCO=00 takes TARGET away and CLZB=01 brings ZBUFFER
  // back. STENCIL has no block on the command line and stays as loaded.
  EXPECT_NE(outcome.out.find("[frame 1] Clear(0, null, ZBUFFER|STENCIL,"), std::string::npos)
      << outcome.out;
  // The save went to the very file that was loaded. Reloading it without --block shows that the
  // new blocks were written, not just used for that one run.
  const Outcome reloaded = Run("run " + Module + " --load " + base + ".chn --trace");
  EXPECT_NE(reloaded.out.find("[frame 1] Clear(0, null, ZBUFFER|STENCIL,"), std::string::npos);
}

// A channel file of one channel of the given type bytes and blocks (tag, payload).
void WriteChannelFile(const std::string& path, const std::string& guid,
                      const std::vector<std::pair<std::string, std::string>>& blocks) {
  // Low byte first: 300, which is 0x12c, becomes 2c 01 00 00.
  auto le32 = [](std::size_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  std::string body;
  for (const auto& [tag, payload] : blocks) body += tag + le32(payload.size()) + payload;
  // The header comes to 32 bytes: the magic, version and channel count of 4 each, 16 of type and 4
  // for the size of the blocks. guid must hold exactly 16 bytes, or everything after it shifts.
  // The stream is a temporary, so the file is closed before the function returns.
  std::ofstream(path, std::ios::binary)
      << "VCHF" << le32(1) << le32(1) << guid << le32(body.size()) << body;
}

TEST_F(ChannelHost, DumpShowsEveryBlockWithinBounds) {
  // The length is given because the literal holds zero bytes, at the first of which the string
  // would otherwise end. The dump prints the first three fields as little-endian numbers, so 01 00
  // 00 00 reads 00000001, and the last eight bytes in file order.
  const std::string guid("\x01\x00\x00\x00\x02\x00\x03\x00\x04\x05\x06\x07\x08\x09\x0a\x0b", 16);
  WriteChannelFile(base + ".chn", guid,
                   {{"NAME", std::string("Tilt\0", 5)},
                    {std::string("Q\x01Z\x7f"), "\"\\\n"},
                    {"EMPT", ""},
                    {"LONG", std::string(300, 'a')}});
  const Outcome text = Run("dump " + base + ".chn");
  EXPECT_EQ(text.status, 0) << text.err;
  // The sizes add up as follows: four blocks with 8 bytes of tag and size each are 32, and
  // payloads of 5, 3, 0 and 300 bring the channel to 340; the 32 bytes of headers make 372.
  EXPECT_EQ(text.out.substr(0, text.out.find("  LONG")),
            "channel file, version 1, 372 bytes, 1 channel\n"
            "channel 0: type 00000001-0002-0003-0405-060708090A0B, name \"Tilt\", 340 bytes of "
            "blocks\n"
            "  NAME      5  54 69 6c 74 00                                   Tilt.\n"
            "  Q\\x01Z\\x7f      3  22 5c 0a                                         \"\\.\n"
            "  EMPT      0  (empty)\n");
  // 256 bytes of the 300 shown, 16 a row, then what is left.
  EXPECT_NE(text.out.find("  LONG    300  61 61"), std::string::npos);
  // Five lines come before LONG, two of headings and three of blocks. Its 256 bytes at 16 a row
  // take 16 lines, and the note about the other 44 bytes takes one.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 5 + 16 + 1);
  EXPECT_NE(text.out.find("(44 more bytes)\n"), std::string::npos);

  const Outcome json = Run("dump " + base + ".chn --json");
  EXPECT_EQ(json.status, 0) << json.err;
  // The tag is escaped twice: its unprintable bytes become \x01 and \x7f as in the text dump, and
  // JSON then doubles those backslashes. In the text member the newline is shown as a dot, so only
  // the hex tells it from a real one.
  EXPECT_NE(json.out.find("{\"tag\": \"Q\\\\x01Z\\\\x7f\", \"size\": 3, \"hex\": \"225c0a\", "
                          "\"text\": \"\\\"\\\\.\"}"),
            std::string::npos)
      << json.out;
  // The letter a is 0x61, so the 256 bytes shown make 512 hex digits. The "shown" member appears
  // on this cut payload; the short block above closes without one.
  std::string hex;
  for (int i = 0; i < 256; ++i) hex += "61";
  EXPECT_NE(json.out.find("{\"tag\": \"LONG\", \"size\": 300, \"hex\": \"" + hex +
                          "\", \"text\": \"" + std::string(256, 'a') + "\", \"shown\": 256}"),
            std::string::npos);
}

TEST_F(ChannelHost, InfoDescribesTheModule) {
  const Outcome outcome = Run("info " + Module);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Each line is looked for by itself, so neither the order of the lines nor additions between
  // them matter here. Slot 3 is counted among the four child slots although it has no record.
  for (const char* line :
       {"type name      ClearScreen\n",
        "primary GUID   AB37DFCA-32A2-4A4B-9DD9-09282EE3037A (ClearScreen)\n",
        "secondary GUID AB37DFCA-32A2-4A4B-9DD9-09282EE3037A (ClearScreen)\n", "kind code      1\n",
        "file name      AB37DFCA-32A2-4A4B-9DD9-09282EE3037A.so (the module's file is named so)\n",
        "depends on     E2D1C95B-1B84-4D94-A373-BEBABADF7AEE (DirectGraphics)\n",
        "child slots    4\n", "  slot 1       \"G\": Value BE69CCC4-CFC1-4362-AC81-767D199BBFC3\n",
        "  slot 3       no record\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
  }
}

TEST_F(ChannelHost, WrongUseGetsOneLineAndStatus2) {
  {
    // The inner scope closes both files, and so flushes them, before channel-host opens them.
    std::ofstream text(base + ".chn");
    text << "not a module";
    std::ofstream windows(base + ".dll");
    // With the two letters this makes 64 bytes, the length of the DOS header that a Windows
    // executable begins with. That is enough for the program to tell a DLL from a file of plain
    // text.
    windows << "MZ" << std::string(62, '\0');
  }
  struct Case {
    std::string arguments;
    std::string error;
  };
  // Each error is the beginning of what is expected. Some stop early, for instance where the
  // system loader's own words follow; one ends in a newline and so fixes the whole line. The
  // limits are tried just outside: 8193 where 8192 is allowed, 0 jobs where 1 is the least.
  const Case cases[] = {
      {"",
       "channel-host: a command is needed: run, info, validate, fuzz, dump or new-module (see "
       "channel-host --help)"},
      {"frob", "channel-host: unknown command \"frob\" (see channel-host --help)"},
      {"help frob", "channel-host: there is no command \"frob\" to describe"},
      {"info", "channel-host: info needs the module file (see channel-host info --help)"},
      {"validate " + Module + " --only \"\"",
       "channel-host: --only \"\" holds an empty check name (see channel-host validate --help)"},
      {"validate " + Module + " --only copies,",
       "channel-host: --only \"copies,\" holds an empty check name"},
      {"validate " + Module + " --only nothing", "channel-host: no check is named \"nothing\""},
      {"validate --list " + Module,
       "channel-host: --list prints the checks and takes nothing else, not \"" + Module + "\""},
      {"validate " + Module + " --jobs 0",
       "channel-host: --jobs needs a whole number from 1 to 256, not \"0\""},
      {"run " + Module + " --size 8192x8193",
       "channel-host: --size needs WIDTHxHEIGHT, each from 1 to 8192, not \"8192x8193\" (see "
       "channel-host run --help)"},
      {"run", "channel-host: run needs the module file to load (see channel-host run --help)"},
      {"run " + Module + " --frames lots",
       "channel-host: --frames needs a whole number from 1 to 1000000, not \"lots\""},
      {"run " + Module + " --rgb 1,2",
       "channel-host: --rgb needs three numbers R,G,B (one may be left out), not \"1,2\""},
      {"run " + Module + " --value 4=1",
       "channel-host: the module's channel has no child slot 4: it declares slots 0 to 3"},
      {"run " + std::string(SAMPLE_MODULES_DIR) +
           "/correct/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so --value 3=1",
       "channel-host: the module's channel has no child slot 3: it declares only slot 0"},
      {"run " + Module + " --value 1",
       "channel-host: --value needs SLOT=NUMBER, a slot from 0 and a number, not \"1\""},
      {"run " + Module + " --value -1=0.5", "channel-host: --value needs SLOT=NUMBER"},
      {"run " + Module + " --value 1=0.5x", "channel-host: --value needs SLOT=NUMBER"},
      {"run " + Module + " --rgb 1,1,1 --value 2=0",
       "channel-host: child slot 2 is given a value twice"},
      {"run " + Module + " --size 0x5",
       "channel-host: --size needs WIDTHxHEIGHT, each from 1 to 8192, not \"0x5\""},
      {"run " + Module + " --bogus", "channel-host: unknown option \"--bogus\""},
      {"run " + Module + " --block CLR=00",
       "channel-host: --block needs TAG=HEX, a tag of four printable ASCII characters, not "
       "\"CLR=00\" (see channel-host run --help)"},
      {"run " + Module + " --block CLCO=0",
       "channel-host: --block CLCO: the payload needs two hex digits a byte, not \"0\""},
      {"run " + Module + " --block CLCO=0g",
       "channel-host: --block CLCO: \"0g\" is not a byte in hex"},
      {"run " + Module + " --block CLCO=00 --block CLCO=01",
       "channel-host: block \"CLCO\" is given twice"},
      {"run " + Module + " --block NAME=",
       "channel-host: --block: the module's LoadChannel refused the channel with the blocks "
       "given"},
      {"run " + std::string(VELTRANE_LIBRARY_PATH),
       "channel-host: " + std::string(VELTRANE_LIBRARY_PATH) +
           " is not a channel module: it has no GetType entry point"},
      {"run " + base + ".chn", "channel-host: " + base + ".chn is not a loadable channel module: "},
      {"info " + base + ".dll",
       "channel-host: " + base +
           ".dll is not a loadable channel module: it is a Windows DLL, which a native host "
           "cannot load: check it with channel-host.exe under Wine\n"},
      {"run " + Module + " --load " + std::string(FIXTURES_DIR) + "/size_past_end.chn",
       "channel-host: " + std::string(FIXTURES_DIR) +
           "/size_past_end.chn: byte 56: block \"CLCO\" declares 2147483632 payload bytes, but "
           "channel 0 has 1 left"},
      {"dump " + std::string(FIXTURES_DIR) + "/size_past_end.chn",
       "channel-host: " + std::string(FIXTURES_DIR) +
           "/size_past_end.chn: byte 56: block \"CLCO\" declares 2147483632 payload bytes"},
      {"dump", "channel-host: dump needs the channel file to read (see channel-host dump --help)"},
      {"dump " + base + ".chn --hex", "channel-host: unknown option \"--hex\""},
      {"run " + Module + " --load " + std::string(FIXTURES_DIR) + "/no_base_part.chn",
       "channel-host: " + std::string(FIXTURES_DIR) +
           "/no_base_part.chn: the channel's base part (its \"NAME\" block) is missing or "
           "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    // Even when a module was loaded before the mistake was found, nothing may have reached
    // standard output.
    EXPECT_EQ(outcome.out, "");
    // One line, which begins with the error.
    EXPECT_EQ(outcome.err.substr(0, c.error.size()), c.error);
    // The first newline must be the last character, so there is exactly one line. Empty output
    // would pass this check, since both sides wrap to the same value, but the comparison above
    // rejects it.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST_F(ChannelHost, HelpGoesToStandardOutput) {
  struct Case {
    std::string arguments;
    std::string firstLine;
  };
  // Help that is asked for is a success, unlike the same program run without a command, which is
  // an error with status 2. The -h after --frames 3 shows that it also counts behind other
  // options.
  const Case cases[] = {
      {"--help", "usage: channel-host COMMAND [ARGUMENTS]"},
      {"-h", "usage: channel-host COMMAND [ARGUMENTS]"},
      {"help", "usage: channel-host COMMAND [ARGUMENTS]"},
      {"help run", "usage: channel-host run MODULE"},
      {"run --help", "usage: channel-host run MODULE"},
      {"run " + Module + " --frames 3 -h", "usage: channel-host run MODULE"},
      {"info --help", "usage: channel-host info MODULE"},
      {"help validate", "usage: channel-host validate MODULE"},
      {"--version", "channel-host 1.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.substr(0, c.firstLine.size()), c.firstLine);
  }
  // The wrapping that this help text promises is what the next test measures.
  EXPECT_NE(Run("run --help").out.find("outside 0..1 a component wraps"), std::string::npos);
}

TEST_F(ChannelHost, ComponentsWrapAsInTheHost) {
  const Outcome outcome = Run("run " + Module + " --rgb 255,1.5,-0.5");
  EXPECT_EQ(outcome.status, 0);
  // Each component is multiplied by 255, truncated towards zero and cut to its low byte. 255 gives
  // 65025, or 0xfe01, and so 01; 1.5 gives 382, or 0x17e, and so 7e; -0.5 gives -127, which is
  // 0x81 as a byte.
  EXPECT_NE(outcome.out.find("pixel (0,0) is 0x017e81"), std::string::npos) << outcome.out;
}

// --value reaches any declared slot; --rgb is its short form for slots 0, 1 and 2.
TEST_F(ChannelHost, ValuesGoToTheSlotsNamed) {
  // Slots that are not named count as 0 in the pixel, and the order of the options does not
  // matter. In the last case --rgb leaves slot 1 open, so --value may fill it; had --rgb given it
  // a number, the run would be refused because the slot has two values.
  const struct {
    std::string arguments;
    const char* pixel;
  } cases[] = {{"--value 1=1", "0x00ff00"},
               {"--value 2=0.5 --value 0=1", "0xff007f"},
               {"--rgb 1,,0 --value 1=0.5", "0xff7f00"}};
  for (const auto& c : cases) {
    const Outcome outcome = Run("run " + Module + " " + c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.arguments << outcome.err;
    EXPECT_NE(outcome.out.find(std::string("pixel (0,0) is ") + c.pixel), std::string::npos)
        << c.arguments << ": " << outcome.out;
  }
}

TEST_F(ChannelHost, RunWithoutDeviceSaysSo) {
  const Outcome outcome = Run("run " + Module + " --no-device");
  EXPECT_EQ(outcome.status, 0);
  // Running without a device is not an error. The whole output is compared, so it must not mention
  // a pixel, as there is no target to read one from.
  EXPECT_EQ(outcome.out, "ClearScreen: ran 1 frame with no device\n");
}

}  // namespace
