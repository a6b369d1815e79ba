// How outputs are told apart in folders that compare names each in their own way: the real
// file systems this machine can make (FUSE exFAT and vfat, tmpfs, ext4, and kernel vfat and
// an ext4 casefold folder where the kernel has them), each mounted in the test's own mount
// namespace, the real program run on them, and the clash check asked of them directly.
#include "cli/output_names.h"
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

namespace binx {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliOutputNames, OnlyNamesAlikeOnceCaseFoldedAreAskedOfTheirFolder) {
  struct Row {
    std::string a;
    std::string b;
    bool asked;
  };
  std::vector<Row> rows{
      {"a.binx", "a.binx", false},  // one name: no need to ask
      {"RUN1.BINX", "run1.binx", true},
      {"a.binx", "b.binx", false},
      {"a.binx", "a.binx ", false},
      {"\xC3\x84.binx", "\xC3\xA4.binx", true},          // Ä ä
      {"\xC3\x80.binx", "\xC3\xA0.binx", true},          // À à, the first of Latin-1's pairs
      {"\xC3\x9E.binx", "\xC3\xBE.binx", true},          // Þ þ, the last
      {"\xC3\x97.binx", "\xC3\xB7.binx", false},         // the multiplication and division signs
      {"\xCE\xA3.binx", "\xCF\x83.binx", true},          // Σ σ
      {"\xCF\x82.binx", "\xCF\x83.binx", true},          // ς σ: one capital for both
      {"\xD0\x96.binx", "\xD0\xB6.binx", true},          // Ж ж
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA.binx", "\xC5\x82\xC3\x93" "D\xC5\xB9.binx", true},  // Łódź łÓDŹ
      {"\xE1\xBA\x9E.binx", "\xC3\x9F.binx", true},      // ẞ ß
      {"\xE2\x84\xAA.binx", "k.binx", true},             // the Kelvin sign and k
      {"\xC3\xA9.binx", "e.binx", false},                // é and e are two letters
      {"\xC3\xA4.binx", "a\xCC\x88.binx", false},        // ä and a with a combining diaeresis
      {"[.binx", "{.binx", false},
      {"@.binx", "`.binx", false},
      {"\xC3.binx", "\xE3.binx", false},                 // bytes that are not UTF-8 stay as they are
      {"\xFF.binx", "\xFF.binx", false},
  };
  for (char c = 'A'; c <= 'Z'; ++c) rows.push_back({std::string(1, c), std::string(1, static_cast<char>(c - 'A' + 'a')), true});
  for (const Row& row : rows) {
    EXPECT_EQ(cli::MayBeOneName(row.a, row.b), row.asked) << row.a << " " << row.b;
    EXPECT_EQ(cli::MayBeOneName(row.b, row.a), row.asked) << row.b << " " << row.a;
  }
}

TEST(CliOutputNames, TwoSpellingsOfOneOutputAreOneFileWhetherOrNotItsFolderExists) {
  TempDir dir;
  std::filesystem::create_directory(dir / "there");
  const std::string absolute = (dir / "nofolder").string();
  struct Row {
    std::string a;
    std::string b;
  };
  const std::vector<Row> rows{
      {"there/a.binx", "there/./a.binx"},   {"nofolder/a.binx", "nofolder/./a.binx"},
      {"nofolder/a.binx", "nofolder//a.binx"}, {"nofolder/a.binx", "./nofolder/a.binx"},
      {"nofolder/a.binx", absolute + "/a.binx"}, {"nofolder/x/../a.binx", "nofolder/a.binx"},
  };
  for (const std::vector<std::string>& rule :
       std::vector<std::vector<std::string>>{{"--in-place"}, {"--suffix", "_x"}}) {
    for (const Row& row : rows) {
      std::vector<std::string> args{"rewrite", "--no-correction"};
      args.insert(args.end(), rule.begin(), rule.end());
      args.push_back(row.a);
      args.push_back(row.b);
      const Result r = RunCli(args, dir.path());
      EXPECT_EQ(r.status, 2) << rule[0] << " " << row.a << " " << row.b;
      EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: '" + row.a + "' and '" + row.b +
                                    "' would be stored in the same file\n"))
          << rule[0];
    }
  }
  EXPECT_THAT(Entries(dir.path() / "there"), IsEmpty());
}

// A file system made in an image (or in memory) and mounted for one test.
struct Shape {
  std::string name;
  std::vector<std::string> programs;  // that making it needs
  bool fuse = false;
  // A shell script given the image as $1 and the mount point as $2; the folder the rows use is
  // $2/f, which it makes. It writes a loop device it set up into $1.loop.
  std::string mount;
  bool foldsCase = false;
  bool takesNonAsciiNames = true;
  // Where this machine could not make it, what is known of it is what its makers document;
  // there a row may store both files or refuse them, but never store two in one.
  bool seenHere = true;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes{
      {"FuseExfat",
       {"mkfs.exfat", "mount.exfat-fuse", "losetup"},
       true,
       "truncate -s 32M \"$1\" && mkfs.exfat \"$1\" && losetup -f --show \"$1\" > \"$1.loop\" && "
       "mount.exfat-fuse \"$(cat \"$1.loop\")\" \"$2\" && mkdir \"$2/f\"",
       true},
      // fusefat takes no name with a letter beyond ASCII ("Operation not permitted").
      {"FuseVfat",
       {"mkfs.vfat", "fusefat"},
       true,
       "truncate -s 32M \"$1\" && mkfs.vfat \"$1\" && fusefat -o rw+ \"$1\" \"$2\" && mkdir \"$2/f\"",
       true,
       false},
      {"Tmpfs", {}, false, "mount -t tmpfs -o size=16m tmpfs \"$2\" && mkdir \"$2/f\"", false},
      {"Ext4",
       {"mkfs.ext4"},
       false,
       "truncate -s 32M \"$1\" && mkfs.ext4 -q \"$1\" && mount -o loop \"$1\" \"$2\" && mkdir \"$2/f\"",
       false},
      {"KernelVfat",
       {"mkfs.vfat"},
       false,
       "truncate -s 32M \"$1\" && mkfs.vfat \"$1\" && mount -t vfat -o loop,utf8 \"$1\" \"$2\" && mkdir \"$2/f\"",
       true,
       true,
       false},
      {"Ext4Casefold",
       {"mkfs.ext4", "chattr"},
       false,
       "truncate -s 32M \"$1\" && mkfs.ext4 -q -O casefold \"$1\" && mount -o loop \"$1\" \"$2\" && mkdir \"$2/f\" && "
       "chattr +F \"$2/f\"",
       true,
       true,
       false},
  };
  return shapes;
}

Result Shell(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> command{"/bin/sh", "-c", script, "sh"};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command);
}

// Mounts stay in this process's own namespace, and go with it whatever happens to the test.
bool OwnMountNamespace() {
  static const bool made = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return made;
}

std::vector<std::uint8_t> First() { return BuildFile(8, {Osl({100, 200}, 1, 24.7e-9F)}); }
std::vector<std::uint8_t> Second() { return BuildFile(8, {Osl({300}, 1, 24.7e-9F)}); }

class CaseRules : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    const Shape& shape = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting " << shape.name << " needs root";
    if (shape.fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse for " << shape.name;
    for (const std::string& program : shape.programs) {
      if (Shell("command -v \"$1\"", {program}).status != 0) GTEST_SKIP() << shape.name << " needs " << program;
    }
    if (!OwnMountNamespace()) GTEST_SKIP() << "no mount namespace of its own for " << shape.name;
    std::filesystem::create_directory(dir_ / "m");
    image_ = (dir_ / "image").string();
    // A FUSE daemon keeps what it was given as standard output: not the pipe read to its end.
    const Result made = Shell("exec >/dev/null </dev/null; " + shape.mount, {image_, (dir_ / "m").string()});
    mounted_ = Shell("mountpoint -q \"$1\"", {(dir_ / "m").string()}).status == 0;
    if (made.status != 0) {
      const std::string why = made.err.substr(0, made.err.find('\n'));
      if (!shape.seenHere) GTEST_SKIP() << "the kernel here does not mount " << shape.name << ": " << why;
      FAIL() << shape.name << " could not be made: " << made.err;
    }
    folder_ = dir_ / "m/f";
  }

  void TearDown() override {
    if (mounted_) {
      // Lazily where something still holds it, so that the daemon ends with this process.
      EXPECT_EQ(Shell("umount \"$1\" || umount -l \"$1\"", {(dir_ / "m").string()}).status, 0);
    }
    if (std::filesystem::exists(image_ + ".loop")) {
      // A FUSE daemon lets its device go only once it has ended.
      (void)Shell("for i in $(seq 50); do losetup -d \"$(cat \"$1.loop\")\" && exit 0; sleep 0.1; done; exit 1", {image_});
    }
  }

  // Written into the test's folder, the program's working folder.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    WriteBytes(dir_ / name, bytes);
  }

  // The bytes a rewrite without correction stores for bytes.
  std::vector<std::uint8_t> Rewritten(const std::vector<std::uint8_t>& bytes) {
    TempDir scratch;
    WriteBytes(scratch / "in.binx", bytes);
    EXPECT_EQ(RunCli({"rewrite", (scratch / "in.binx").string(), (scratch / "out.binx").string(), "--no-correction"}).status, 0);
    return ReadBytes(scratch / "out.binx");
  }

  TempDir dir_;
  std::string image_;
  bool mounted_ = false;
  std::filesystem::path folder_;
};

TEST_P(CaseRules, ABatchNeverStoresTwoResultsInOneFileAndStoresBothWhereTheFolderTellsThemApart) {
  const Shape& shape = GetParam();
  struct Row {
    std::string what;
    // FILEs written before the run: in the test's folder, or (m/f/...) in the folder of the shape.
    std::vector<std::string> inputs;
    std::vector<std::string> args;
    std::vector<std::string> outputs;  // in m/f, each input's in turn
    std::string clash;
    bool ascii = true;
  };
  const std::vector<Row> rows{
      {"two FILEs of one name but for case into one folder",
       {"x/RUN.binx", "y/run.binx"},
       {"--output-dir", "m/f"},
       {"RUN.binx", "run.binx"},
       "'x/RUN.binx' and 'y/run.binx' would be stored in the same file"},
      {"the small letters first",
       {"A/run1.binx", "B/RUN1.binx"},
       {"--output-dir", "m/f"},
       {"run1.binx", "RUN1.binx"},
       "'A/run1.binx' and 'B/RUN1.binx' would be stored in the same file"},
      {"a suffix that makes two names of one",
       {"m/f/a.binx", "m/f/A.txt"},
       {"--suffix", "_x"},
       {"a_x.binx", "A_x.binx"},
       "'m/f/a.binx' and 'm/f/A.txt' would be stored in the same file"},
      {"an output over another FILE that differs from it in case",
       {"m/f/RUN_x.binx", "m/f/run.binx"},
       {"--suffix", "_x"},
       {"RUN_x_x.binx", "run_x.binx"},
       "'m/f/run.binx' would be stored over 'm/f/RUN_x.binx', another FILE"},
      {"Latin-1",
       {"x/\xC3\x84.binx", "y/\xC3\xA4.binx"},
       {"--output-dir", "m/f"},
       {"\xC3\x84.binx", "\xC3\xA4.binx"},
       "'x/\xC3\x84.binx' and 'y/\xC3\xA4.binx' would be stored in the same file",
       false},
      {"Greek",
       {"x/\xCE\xA3\xCE\xB9.binx", "y/\xCF\x83\xCE\xB9.binx"},
       {"--output-dir", "m/f"},
       {"\xCE\xA3\xCE\xB9.binx", "\xCF\x83\xCE\xB9.binx"},
       "'x/\xCE\xA3\xCE\xB9.binx' and 'y/\xCF\x83\xCE\xB9.binx' would be stored in the same file",
       false},
      {"Cyrillic",
       {"x/\xD0\x96.binx", "y/\xD0\xB6.binx"},
       {"--output-dir", "m/f"},
       {"\xD0\x96.binx", "\xD0\xB6.binx"},
       "'x/\xD0\x96.binx' and 'y/\xD0\xB6.binx' would be stored in the same file",
       false},
  };
  const std::vector<std::uint8_t> first = Rewritten(First());
  const std::vector<std::uint8_t> second = Rewritten(Second());
  for (const Row& row : rows) {
    SCOPED_TRACE(shape.name + ": " + row.what);
    for (const std::string& entry : Entries(folder_)) std::filesystem::remove(folder_ / entry);
    const bool storable = row.ascii || shape.takesNonAsciiNames;
    if (row.inputs[0].starts_with("m/") && !storable) continue;
    Write(row.inputs[0], First());
    Write(row.inputs[1], Second());
    const std::vector<std::string> before = Entries(folder_);
    std::vector<std::string> args{"rewrite", "--no-correction", "--jobs", "1"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.insert(args.end(), row.inputs.begin(), row.inputs.end());
    const Result r = RunCli(args, dir_.path());
    const bool refused = r.status == 2;
    if (!storable) {
      // The folder takes neither name: each save fails with the system's reason.
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(Entries(folder_), before);
      continue;
    }
    if (shape.seenHere) {
      EXPECT_EQ(refused, shape.foldsCase) << r.out << r.err;
    }
    if (refused) {
      EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: " + row.clash + "\n"));
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Entries(folder_), before) << "stored something, or left a probe behind";
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadBytes(folder_ / row.outputs[0]), first);
      EXPECT_EQ(ReadBytes(folder_ / row.outputs[1]), second);
      std::vector<std::string> after = before;
      after.insert(after.end(), row.outputs.begin(), row.outputs.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(Entries(folder_), after) << "a probe left behind";
    }
  }
}

// The clash check itself, asked of the mounted folder; and asked there only for the pairs that
// could be one name, once per pair, whatever the other files of the batch.
TEST_P(CaseRules, TheClashCheckAsksTheFolderOncePerPairThatCouldBeOneName) {
  const Shape& shape = GetParam();
  const std::string there = folder_.string();
  struct Row {
    std::string what;
    std::vector<std::string> inputs;
    bool ascii = true;
  };
  // Longer than a probe's name may be with the whole of each spelling in it.
  const std::string tail(220, 'x');
  const std::vector<Row> rows{
      {"case of ASCII letters", {"A/run1.binx", "B/RUN1.binx"}},
      {"names that fill the folder's limit", {"A/R" + tail + ".binx", "B/r" + tail + ".binx"}},
      {"Greek", {"A/\xCE\xA9.binx", "B/\xCF\x89.binx"}, false},  // Ω ω
  };
  // Closed on every way out: a watch left open keeps the file system from being unmounted.
  struct Watch {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ~Watch() {
      if (fd >= 0) ::close(fd);
    }
  } const watching;
  const int watch = watching.fd;
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, there.c_str(), IN_CREATE), 0);
  const auto created = [&] {
    std::size_t count = 0;
    alignas(inotify_event) char events[65536];
    ssize_t n = 0;
    while ((n = ::read(watch, events, sizeof events)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(shape.name + ": " + row.what);
    if (!row.ascii && !shape.takesNonAsciiNames) continue;
    // A thousand other names, none of which could be one with another.
    std::vector<std::string> inputs;
    for (int i = 0; i < 1000; ++i) inputs.push_back("C/f" + std::to_string(i) + ".binx");
    inputs.insert(inputs.end(), row.inputs.begin(), row.inputs.end());
    const std::vector<std::string> outputs = cli::PlanOutputs(inputs, cli::OutputRule::Folder, there);
    (void)created();
    const std::optional<cli::OutputClash> clash = cli::FindClash(inputs, outputs, false);
    EXPECT_EQ(created(), 1U) << "probes made";
    EXPECT_THAT(Entries(folder_), IsEmpty());
    if (!shape.seenHere && !clash) continue;
    ASSERT_EQ(clash.has_value(), shape.foldsCase);
    if (clash) {
      EXPECT_EQ(clash->Input, 1000U);
      EXPECT_EQ(clash->Other, 1001U);
      EXPECT_EQ(clash->Kind, cli::ClashKind::SameOutput);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CaseRules, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace binx
