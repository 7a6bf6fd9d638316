#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli_run.h"
#include "closed_pipe-posix.h"
#include "quarvell/convert.h"
#include "test_files.h"

// quarvell-cli run as a build script runs it: through the shell, with pipes
// and redirections that an in-process call cannot show.

// In the helpers' namespace, whose names the cases use throughout.
namespace quarvell::testing {
namespace {

struct ProcessResult {
  int code;
  std::string err;
};

class CliProcessTest : public ::testing::Test {
 protected:
  static std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  // Runs quarvell-cli with args: its arguments and redirections, as shell
  // words, after the words before.
  ProcessResult Shell(const std::string& args, const std::string& before = "") const {
    const std::string line =
        before + Quoted(QUARVELL_CLI_PATH) + args + " 2>" + Quoted(dir / "err.txt");
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "err.txt")};
  }

  // The shell's words that hand fw.hex to standard input, as a build script
  // does: redirected, or piped from another program.
  std::vector<std::pair<const char*, std::string>> StandardInputs() const {
    const std::string hex = Quoted(dir / "fw.hex");
    return {{"redirected", "<" + hex + " "}, {"piped", "cat " + hex + " | "}};
  }

  // Converts standard input, given by before, strictly into fw.bin.
  ProcessResult ConvertStrictly(const std::string& before) const {
    return Shell(" convert --strict /dev/stdin " + Quoted(dir / "fw.bin"), before);
  }

  // Runs quarvell-cli with args inside a shell line, between before (such as
  // "cat fw.hex | ") and after (such as " | cat >out.bin"): its exit code and
  // errors wherever it sits in a pipeline.
  ProcessResult Piped(const std::string& before, const std::string& args,
                      const std::string& after) const {
    const std::string line = before + "{ " + Quoted(QUARVELL_CLI_PATH) + args + " 2>" +
                             Quoted(dir / "err.txt") + "; echo $? >" + Quoted(dir / "code.txt") +
                             "; }" + after;
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return {std::stoi(ReadFile(dir / "code.txt")), ReadFile(dir / "err.txt")};
  }

  TempDir dir;
  const std::string good = Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + kEndOfFile;
};

TEST_F(CliProcessTest, JsonGoesToStandardErrorWhenTheImageGoesToStandardOutput) {
  WriteFile(dir / "fw.hex", testing::kGoodHex);
  const ProcessResult result =
      Shell(" convert --json " + Quoted(dir / "fw.hex") + " - >" + Quoted(dir / "out.bin"));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(ReadBytes(dir / "out.bin"), testing::kGoodImage);
  const nlohmann::json object = nlohmann::json::parse(result.err);
  EXPECT_EQ(object["output"], "-");
  EXPECT_EQ(object["result"], "written");
  EXPECT_EQ(object["image"]["file_crc32"], "ba255709");
}

TEST_F(CliProcessTest, PipesInAndOutGiveTheImagesOfFiles) {
  WriteFile(dir / "fw.hex", LargeHex());
  ConvertHexFile(dir / "fw.hex", dir / "plain.bin");
  ConvertHexFile(dir / "fw.hex", dir / "encoded.bin", Encoding::kEncoded);
  ASSERT_GT(ReadBytes(dir / "plain.bin").size(), 70000u);
  const std::string fromHex = "cat " + Quoted(dir / "fw.hex") + " | ";
  const std::string fromEncoded = "cat " + Quoted(dir / "encoded.bin") + " | ";
  const std::string hex = " " + Quoted(dir / "fw.hex");
  const std::string piped = Quoted(dir / "piped.bin");
  const struct {
    std::string before, args, after, expected;
  } cases[] = {
      {fromHex, " convert - " + piped, "", "plain.bin"},
      {fromHex, " convert --strict - " + piped, "", "plain.bin"},
      // What follows the end-of-file record is looked at only so far.
      {"cat " + Quoted(dir / "fw.hex") + " /dev/zero | ", " convert - " + piped, "", "plain.bin"},
      {"", " convert" + hex + " -", " | cat >" + piped, "plain.bin"},
      {fromHex, " convert - -", " | cat >" + piped, "plain.bin"},
      {fromHex, " convert --encode --strict - -", " >" + piped, "encoded.bin"},
      {fromEncoded, " decode - " + piped, "", "plain.bin"},
      {"", " convert --encode" + hex + " - | " + Quoted(QUARVELL_CLI_PATH) + " decode - -",
       " >" + piped, "plain.bin"},
      {"", " decode - -", " <" + Quoted(dir / "encoded.bin") + " | cat >" + piped, "plain.bin"},
  };
  for (const auto& [before, args, after, expected] : cases) {
    SCOPED_TRACE(args);
    std::filesystem::remove(dir / "piped.bin");
    const ProcessResult run = Piped(before, args, after);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / expected));
  }
  // "convert - OUTPUT" writes the file named OUTPUT; "./-" is a file.
  std::filesystem::rename(dir / "fw.hex", dir / "-");
  EXPECT_EQ(Shell(" convert " + Quoted(dir / "-") + " " + piped).code, 0);
  EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / "plain.bin"));
}

TEST_F(CliProcessTest, VerboseGoesToStandardErrorWhenTheImageTakesStandardOutput) {
  WriteFile(dir / "fw.hex", good);
  ConvertHexFile(dir / "fw.hex", dir / "plain.bin");
  std::filesystem::create_symlink("/dev/stdout", dir / "link.bin");
  const std::string piped = Quoted(dir / "piped.bin");
  // Standard output by any name that leads to its file is "-" too: its
  // system's names, a link, the very file it is redirected to; into a file
  // or a pipe.
  const std::pair<std::string, std::string> cases[] = {
      {"-", " >" + piped},
      {"/dev/stdout", " >" + piped},
      {"/dev/fd/1", " >" + piped},
      {"/dev/./stdout", " >" + piped},
      {"/dev/../dev/stdout", " >" + piped},
      {"/proc/self/fd/1", " >" + piped},
      {"/proc/thread-self/fd/1", " | cat >" + piped},
      {Quoted(dir / "link.bin"), " | cat >" + piped},
      {piped, " >" + piped},
      {piped, " >>" + piped},
  };
  for (const auto& [output, after] : cases) {
    SCOPED_TRACE(output + after);
    std::filesystem::remove(dir / "piped.bin");
    const ProcessResult run =
        Piped("cat " + Quoted(dir / "fw.hex") + " | ", " convert --verbose - " + output, after);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / "plain.bin"));
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "standard input -> standard output");
    EXPECT_NE(run.err.find("image length            6 bytes, 2 program words\n"),
              std::string::npos);
  }
  // So does the object of --json, and a file named "-" is a file.
  const ProcessResult json =
      Shell(" convert --json " + Quoted(dir / "fw.hex") + " /dev/./stdout >" + piped);
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(ReadBytes(dir / "piped.bin"), ReadBytes(dir / "plain.bin"));
  EXPECT_EQ(nlohmann::json::parse(json.err)["result"], "written");
  const ProcessResult dash = Shell(" convert " + Quoted(dir / "fw.hex") + " ./- >" + piped,
                                   "cd " + Quoted(dir.path()) + " && ");
  EXPECT_EQ(dash.code, 0);
  EXPECT_EQ(ReadBytes(dir / "-"), ReadBytes(dir / "plain.bin"));
  EXPECT_EQ(ReadFile(dir / "piped.bin"), "");
}

TEST_F(CliProcessTest, WarningsComeBeforeTheImageIsWritten) {
  // Nothing can be written to a closed standard output, but the warning is
  // said first.
  WriteFile(dir / "fw.hex", Record(0, 0, {1, 2, 3, 0}));
  const ProcessResult run = Shell(" convert " + Quoted(dir / "fw.hex") + " - >&-");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "quarvell-cli: " + (dir / "fw.hex").string() +
                         ": warning: no end-of-file record: the file may be cut short\n"
                         "quarvell-cli: standard output: Bad file descriptor.\n");
}

TEST_F(CliProcessTest, StandardStreamsFailAsFilesDoUnderTheirNames) {
  WriteFile(dir / "fw.hex", good);
  WriteFile(dir / "bad.hex", Record(0, 0, {1, 2, 3, 9}) + kEndOfFile);
  WriteFile(dir / "out.bin", "earlier image");
  const std::string hex = " " + Quoted(dir / "fw.hex");
  const std::string out = " " + Quoted(dir / "out.bin");
  const struct {
    std::string args;
    int code;
    std::string err;
  } cases[] = {
      {" convert -", 2,
       "quarvell-cli: convert: the INPUT is standard input: name the OUTPUT\n"
       "Try 'quarvell-cli --help'.\n"},
      {" convert - - <&-", 1, "quarvell-cli: standard input: Bad file descriptor.\n"},
      {" convert - " + out + " </dev/null", 0,
       "quarvell-cli: standard input: warning: no end-of-file record: the file may be cut short\n"
       "quarvell-cli: standard input: warning: no program word placed in the image\n"},
      {" convert" + hex + " - >&-", 1, "quarvell-cli: standard output: Bad file descriptor.\n"},
      // Closed, standard output has no file: its other names fail as "-"
      // does, and a file is a file.
      {" convert" + hex + " /dev/./stdout >&-", 1,
       "quarvell-cli: standard output: Bad file descriptor.\n"},
      {" convert" + hex + " /dev/null >&-", 0, ""},
      {" convert" + hex + " - >/dev/full", 1, "quarvell-cli: standard output: Disk full.\n"},
      {" convert" + hex + " - >>" + hex, 1,
       "quarvell-cli: standard output: I/O error 32 (the output is the input file).\n"},
      {" convert - - <" + hex + " >>" + hex, 1,
       "quarvell-cli: standard output: I/O error 32 (the output is the input file).\n"},
      {" decode - - <" + hex + " >/dev/null", 1,
       "quarvell-cli: standard input: not an image file: the header says 976238640 image "
       "bytes, more than an image holds (98047).\n"},
      {" convert --strict - -" + out + " <" + Quoted(dir / "bad.hex"), 2,
       "quarvell-cli: too many files: " + dir.path().string() +
           "/out.bin\n"
           "Try 'quarvell-cli --help'.\n"},
      {" convert --strict -" + out + " <" + Quoted(dir / "bad.hex"), 3,
       "standard input:1: filler byte of the program word at offset 0x0000 is 0x09, not 0\n"
       "quarvell-cli: standard input: refused by --strict, nothing written.\n"},
  };
  for (const auto& [args, code, err] : cases) {
    SCOPED_TRACE(args);
    const ProcessResult run = Shell(args);
    EXPECT_EQ(run.code, code);
    EXPECT_EQ(run.err, err);
    if (code != 0) {
      EXPECT_EQ(ReadFile(dir / "out.bin"), "earlier image");
    }
    WriteFile(dir / "out.bin", "earlier image");
  }
  EXPECT_EQ(ReadFile(dir / "fw.hex"), good);
}

// Standard output a pipe that nobody reads any more, with SIGPIPE ignored as
// some build tools start their steps: the system's words, not its number,
// which the table gives to a file in use.
TEST_F(CliProcessTest, AClosedPipeIsABrokenPipeWhenSigpipeIsIgnoredAndEndsItOtherwise) {
  // A large image with a warning, said before the image is written: a reader
  // that stops early never hides it.
  // Past the words of the large file, at program address 0xFF00.
  std::string record = Record(0xFE00, 0, {1, 2, 3, 0});
  record[record.size() - 3] ^= 1;
  WriteFile(dir / "fw.hex", ExtendedAddress(1) + record + LargeHex());
  const std::string warning = "quarvell-cli: " + (dir / "fw.hex").string() +
                              ": warning: 1 corrupt record, the first at line 2: a wrong "
                              "checksum; the image may lack their data or hold it wrongly\n";
  const std::pair<std::string, std::string> cases[] = {
      {" --help", ""},
      {" convert " + Quoted(dir / "fw.hex") + " -", warning},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(args);
    const std::string line =
        "exec " + Quoted(QUARVELL_CLI_PATH) + args + " 2>" + Quoted(dir / "err.txt");
    const int ignored = StatusWithClosedPipe(line, true);
    EXPECT_TRUE(WIFEXITED(ignored));
    EXPECT_EQ(WEXITSTATUS(ignored), 1);
    EXPECT_EQ(ReadFile(dir / "err.txt"), said + "quarvell-cli: standard output: Broken pipe.\n");

    const int byDefault = StatusWithClosedPipe(line, false);
    EXPECT_TRUE(WIFSIGNALED(byDefault));
    EXPECT_EQ(WTERMSIG(byDefault), SIGPIPE);
    EXPECT_EQ(ReadFile(dir / "err.txt"), said);
  }
}

TEST_F(CliProcessTest, FailedStandardOutputIsAnError) {
  WriteFile(dir / "fw.hex", good);
  const std::string convert =
      " convert --verbose " + Quoted(dir / "fw.hex") + " " + Quoted(dir / "fw.bin");
  for (const std::string& args : {std::string(" --help"), std::string(" --version"), convert}) {
    SCOPED_TRACE(args);
    const ProcessResult full = Shell(args + " >/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err, "quarvell-cli: standard output: Disk full.\n");
    const ProcessResult null = Shell(args + " >/dev/null");
    EXPECT_EQ(null.code, 0);
    EXPECT_EQ(null.err, "");
  }
}

TEST_F(CliProcessTest, StrictReadsAPipeOnce) {
  WriteFile(dir / "fw.hex", good);
  ConvertHexFile(dir / "fw.hex", dir / "expected.bin");
  for (const auto& [name, before] : StandardInputs()) {
    SCOPED_TRACE(name);
    const ProcessResult run = ConvertStrictly(before);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir / "fw.bin"), ReadBytes(dir / "expected.bin"));
    std::filesystem::remove(dir / "fw.bin");
  }
}

TEST_F(CliProcessTest, StandardInputByItsDeviceNameNeedsAnOutput) {
  WriteFile(dir / "fw.hex", good);
  const std::string refusal =
      "quarvell-cli: convert: /dev/stdin is not a regular file: name the OUTPUT\n"
      "Try 'quarvell-cli --help'.\n";
  // Through a pipe, and redirected from a regular file, which /dev/stdin then
  // leads to: neither puts an image into /dev.
  const std::string piped = "cat " + Quoted(dir / "fw.hex") + " | ";
  const std::string line = piped + Quoted(QUARVELL_CLI_PATH) + " convert --strict /dev/stdin 2>" +
                           Quoted(dir / "err.txt");
  EXPECT_EQ(WEXITSTATUS(std::system(line.c_str())), 2);
  EXPECT_EQ(ReadFile(dir / "err.txt"), refusal);
  const ProcessResult redirected = Shell(" convert /dev/stdin <" + Quoted(dir / "fw.hex"));
  EXPECT_EQ(redirected.code, 2);
  EXPECT_EQ(redirected.err, refusal);
  EXPECT_FALSE(std::filesystem::exists("/dev/stdin.bin"));
}

TEST_F(CliProcessTest, StrictRefusalOfAPipeLeavesTheEarlierOutput) {
  WriteFile(dir / "fw.hex", Record(0, 0, {1, 2, 3, 9}) + kEndOfFile);
  for (const auto& [name, before] : StandardInputs()) {
    SCOPED_TRACE(name);
    WriteFile(dir / "fw.bin", "earlier image");
    const ProcessResult run = ConvertStrictly(before);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err,
              "/dev/stdin:1: filler byte of the program word at offset 0x0000 is 0x09, not 0\n"
              "quarvell-cli: /dev/stdin: refused by --strict, nothing written.\n");
    EXPECT_EQ(ReadFile(dir / "fw.bin"), "earlier image");
  }
}

TEST_F(CliProcessTest, SizeLimitIsADiskFullForTheProgram) {
  namespace fs = std::filesystem;
  // The limit as a shell's ulimit -f sets it, for a child that meets the
  // signal as the system delivers it: unhandled, it ends the program in the
  // middle of the write and leaves a part of the image.
  const TempDir dir;
  WriteFile(dir / "in.hex", Record(0x100, 0, {1, 2, 3, 0}) + kEndOfFile);
  WriteFile(dir / "out.bin", "an older image");
  const fs::path input = dir / "in.hex";
  const fs::path output = dir / "out.bin";
  const fs::path errors = dir / "err.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const rlimit small{100, RLIM_INFINITY};
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
        ::setrlimit(RLIMIT_FSIZE, &small) != 0)
      ::_exit(100);
    ::execl(QUARVELL_CLI_PATH, QUARVELL_CLI_PATH, "convert", input.c_str(), output.c_str(),
            nullptr);
    ::_exit(101);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(errors), "quarvell-cli: " + output.string() + ": Disk full.\n");
  EXPECT_FALSE(fs::exists(output));
}

// info draws its map where standard output is a terminal (here a
// pseudo-terminal, read back once the program has ended), not in a file.
TEST_F(CliProcessTest, InfoDrawsTheMapOnlyOnATerminal) {
  WriteFile(dir / "fw.hex", good);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string info = " info " + Quoted(dir / "fw.hex") + " >";
  EXPECT_EQ(Shell(info + Quoted(::ptsname(terminal))).code, 0);
  // Once the program's side is closed, what it wrote, and then an error.
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  ::close(terminal);
  EXPECT_NE(shown.find("\nmap 0x000000 [#"), std::string::npos) << shown;
  EXPECT_EQ(Shell(info + Quoted(dir / "out.txt")).code, 0);
  const std::string written = ReadFile(dir / "out.txt");
  EXPECT_NE(written.find("\nimage: "), std::string::npos) << written;
  EXPECT_EQ(written.find("map "), std::string::npos) << written;
}

// A pipe is read once, and told a hex file or an image file by its content;
// after a hex file's end only what has arrived is looked at, so an endless
// stream behind it ends the reading as it ends a conversion's.
TEST_F(CliProcessTest, InfoReadsStandardInput) {
  WriteFile(dir / "fw.hex", good);
  ASSERT_EQ(Shell(" convert " + Quoted(dir / "fw.hex") + ' ' + Quoted(dir / "fw.bin")).code, 0);
  const std::pair<std::string, const char*> cases[] = {
      {"cat " + Quoted(dir / "fw.hex") + " | ", "standard input: hex file\n"},
      {"cat " + Quoted(dir / "fw.bin") + " | ", "standard input: image file\n"},
      {"cat " + Quoted(dir / "fw.hex") + " /dev/zero | ", "standard input: hex file\n"}};
  for (const auto& [pipe, first] : cases) {
    const ProcessResult result = Shell(" info - >" + Quoted(dir / "out.txt"), pipe);
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string out = ReadFile(dir / "out.txt");
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), first) << pipe;
  }
}

}  // namespace
}  // namespace quarvell::testing
