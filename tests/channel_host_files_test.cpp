// channel-host with the paths a user may give it: whatever a path names is the user's, so only
// regular files are replaced, a failed save leaves the old file as it was, and a file is read
// only when it is a regular file of a sensible size.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string Module = CLEARSCREEN_MODULE_PATH;

class ChannelHostFiles : public ::testing::Test {
 protected:
  // Some cases take the folder's permissions away; it is removed once they are back.
  void TearDown() override { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add); }

  std::string Path(const std::string& name) const { return folder + "/" + name; }
  Outcome Run(const std::string& arguments, const std::string& shellPrefix = "") {
    return RunChannelHost(arguments, folder + ".run", shellPrefix);
  }
  void Write(const std::string& name, const std::string& bytes, fs::perms perms) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    fs::permissions(Path(name), perms);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  // A one-line error that names the path and says what is wrong with it.
  static void ExpectOneLineError(const Outcome& outcome, const std::string& path,
                                 const std::string& what) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_NE(outcome.err.find(path + ": " + what), std::string::npos) << outcome.err;
  }

  const ScratchFolder scratch{"files"};
  const std::string folder = scratch.Folder();
};

void MakeSocket(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(listener);  // the socket file stays
}

TEST_F(ChannelHostFiles, SavingRefusesWhatIsNotAWritableRegularFile) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  MakeSocket(Path("socket"));
  Write("read-only", "precious", fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    std::string name;
    std::string what;
    fs::file_type type;
  };
  std::vector<Case> cases = {
      {"folder", "is a directory", fs::file_type::directory},
      {"fifo", "is a FIFO", fs::file_type::fifo},
      {"socket", "is a socket", fs::file_type::socket},
      {"read-only", "is read-only", fs::file_type::regular},
  };
  // Where root may make one, a device of its own stands in for /dev/null.
  if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    cases.push_back({"null", "is a character device", fs::file_type::character});
  const std::set<std::string> before = Names();
  for (const Case& c : cases) {
    for (const char* option : {"--save", "--png"}) {
      SCOPED_TRACE(c.name + " " + option);
      ExpectOneLineError(Run("run " + Module + " " + option + " " + Path(c.name)), Path(c.name),
                         c.what);
      EXPECT_EQ(fs::symlink_status(Path(c.name)).type(), c.type);
      EXPECT_EQ(Names(), before);  // no temporary file is left behind
    }
  }
  EXPECT_EQ(ReadAll(Path("read-only")), "precious");
}

TEST_F(ChannelHostFiles, SavingAsAUserWhoCannotWriteTheFileLeavesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run channel-host as nobody";
  const std::string asNobody = "runuser -u nobody -- ";
  if (std::system((asNobody + "test -x " + CHANNEL_HOST_PATH).c_str()) != 0)
    GTEST_SKIP() << "nobody cannot run " << CHANNEL_HOST_PATH;
  // nobody may make files in the folder, but not write root's file.
  fs::permissions(folder, fs::perms::all);
  Write("roots.chn", "precious",
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
            fs::perms::others_read);
  const Outcome outcome = Run("run " + Module + " --save " + Path("roots.chn"), asNobody);
  ExpectOneLineError(outcome, Path("roots.chn"), "is read-only to you; left as it is");
  EXPECT_EQ(ReadAll(Path("roots.chn")), "precious");
  EXPECT_EQ(Names(), std::set<std::string>{"roots.chn"});
}

TEST_F(ChannelHostFiles, SavingThroughALinkReplacesItsFileAndKeepsItsPermissions) {
  Write("real.chn", "old", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.chn", Path("link.chn"));
  const Outcome outcome = Run("run " + Module + " --no-depth --save " + Path("link.chn"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_symlink(Path("link.chn")));
  EXPECT_EQ(fs::read_symlink(Path("link.chn")), "real.chn");
  EXPECT_EQ(ReadAll(Path("real.chn")).substr(0, 4), "VCHF");
  EXPECT_EQ(fs::status(Path("real.chn")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), (std::set<std::string>{"link.chn", "real.chn"}));
  // What was saved through the link loads back.
  const Outcome loaded = Run("run " + Module + " --load " + Path("link.chn") + " --trace");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("Clear(0, null, TARGET|STENCIL,"), std::string::npos);
}

TEST_F(ChannelHostFiles, AFailedSaveLeavesTheOldFileAsItWas) {
  const std::string good = "\x89PNG a good picture";
  Write("picture.png", good, fs::perms::owner_read | fs::perms::owner_write);
  // Files may grow to 1 KiB at most; the 2048x2048 picture needs more, as on a full disk.
  const Outcome outcome = Run("run " + Module + " --size 2048x2048 --png " + Path("picture.png"),
                              "trap '' XFSZ; ulimit -f 2;");
  ExpectOneLineError(outcome, Path("picture.png"), "cannot save it");
  EXPECT_NE(outcome.err.find("the old file is left as it was"), std::string::npos);
  EXPECT_EQ(ReadAll(Path("picture.png")), good);
  EXPECT_EQ(Names(), std::set<std::string>{"picture.png"});
}

// Every output is looked at before the work starts (no check or run has printed anything), and
// none may be an input or another output, however it is spelt.
TEST_F(ChannelHostFiles, OutputsAreCheckedFirstAndNeverReplaceAnInput) {
  fs::copy_file(Module, Path("m.so"));
  fs::create_symlink("m.so", Path("link.so"));
  fs::create_directory(Path("folder"));
  ASSERT_EQ(Run("run " + Path("m.so") + " --save " + Path("a.chn")).status, 0);
  const std::string module = ReadAll(Path("m.so")), saved = ReadAll(Path("a.chn"));
  // The same channel twice: a file of two channels, of which an in-place save would keep one.
  std::string two = saved;
  two[8] = 2;
  std::ofstream(Path("two.chn"), std::ios::binary) << two << saved.substr(12);
  const std::string twoSaved = ReadAll(Path("two.chn"));
  const std::set<std::string> before = Names();
  struct Case {
    std::string arguments;
    std::string error;
  };
  const std::string m = Path("m.so");
  const Case cases[] = {
      {"validate " + m + " --junit " + Path("folder"), Path("folder") + ": is a directory"},
      {"validate " + m + " --junit " + Path("none/r.xml"),
       Path("none/r.xml") + ": cannot create a temporary file beside it: No such file"},
      {"validate " + m + " --junit " + m, "--junit " + m + " is the module: an output may not "},
      {"validate " + m + " --junit " + Path("link.so"), "--junit " + Path("link.so") + " is the "},
      {"run " + m + " --save " + Path("x") + " --png " + folder + "/./x",
       "--png " + folder + "/./x is also the file of --save: each output needs its own"},
      {"run " + m + " --png " + m, "--png " + m + " is the module"},
      {"run " + m + " --load " + Path("two.chn") + " --save " + Path("two.chn"),
       "--save " + Path("two.chn") +
           " is the file of --load, which holds 2 channels: saving there would keep only this "
           "one"},
      {"fuzz " + m + " --runs 1 --save-replay " + Path("folder"),
       Path("folder") + ": is a directory"},
      {"fuzz " + m + " --runs 1 --save-replay " + Path("link.so"), "is the module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    EXPECT_EQ(Names(), before);
  }
  EXPECT_EQ(ReadAll(Path("m.so")), module);
  EXPECT_EQ(ReadAll(Path("a.chn")), saved);
  EXPECT_EQ(ReadAll(Path("two.chn")), twoSaved);
  // A file of this channel alone is rewritten in place.
  EXPECT_EQ(
      Run("run " + m + " --load " + Path("a.chn") + " --no-color --save " + Path("a.chn")).status,
      0);
  EXPECT_NE(ReadAll(Path("a.chn")), saved);
}

// A path the user gave is theirs to copy from the line: long (as in a deep checkout) or with a
// byte that is not printable (escaped), it is shown whole.
TEST_F(ChannelHostFiles, APathIsShownWhole) {
  const std::string deep = Path(std::string(200, 'd') + "/" + std::string(200, 'e') + "\x01");
  fs::create_directories(deep);
  const std::string shown = deep.substr(0, deep.size() - 1) + "\\x01";
  std::ofstream(deep + "/text.so") << "not a module";
  fs::copy_file(std::string(FIXTURES_DIR) + "/size_past_end.chn", deep + "/damaged.chn");
  struct Case {
    std::string arguments;
    std::string error;
  };
  const Case cases[] = {
      {"info '" + deep + "/text.so'", shown + "/text.so is not a loadable channel module: "},
      {"run " + Module + " --load '" + deep + "/text.so'", shown + "/text.so: byte 0: "},
      {"run " + Module + " --load '" + deep + "/damaged.chn'", shown + "/damaged.chn: byte 56: "},
      {"run " + Module + " --save '" + deep + "'", shown + ": is a directory"},
      {"validate '" + deep + "/missing.so'", shown + "/missing.so: cannot open it: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err.find("channel-host: " + c.error), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST_F(ChannelHostFiles, LoadingReadsOnlyRegularFilesOfASensibleSize) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);  // no writer: opening it must not wait
  Write("huge.chn", "VCHF", fs::perms::owner_all);
  fs::resize_file(Path("huge.chn"), (64 << 20) + 1);  // sparse: no disk is used
  Write("zeros.chn", "", fs::perms::owner_all);
  fs::resize_file(Path("zeros.chn"), 60 << 20);  // within the limit, but no channel file
  struct Case {
    std::string path;
    std::string what;
  };
  const Case cases[] = {
      {Path("folder"), "is a directory, not a regular file"},
      {Path("fifo"), "is a FIFO, not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {Path("huge.chn"), "is 67108865 bytes, more than the 67108864 a file may have here"},
      {Path("zeros.chn"), "byte 0: this is not a channel file"},
      {Path("missing.chn"), "cannot open it: No such file or directory"},
  };
  // Refusing a file costs no memory of its size: within a few MiB of a run that loads nothing.
  const long baselineKiB = Run("run " + Module).peakKiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = Run("run " + Module + " --load " + c.path, "timeout 10");
    ExpectOneLineError(outcome, c.path, c.what);
    EXPECT_LT(outcome.peakKiB, baselineKiB + 4096);
  }
}

}  // namespace
