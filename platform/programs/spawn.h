// Running other programs: commands through the command interpreter, and
// programs such as the archivers straight from an argument vector.
//
// None of these touch the screen; a caller that runs a program on the
// terminal wraps the call in with_terminal_released (platform/terminal/console.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

// The command interpreter: COMSPEC when set, else SHELL, else /bin/sh.
std::string command_interpreter();

// Runs a command as "<interpreter> -c <command>". A blank-separated word that
// is exactly COMSPEC becomes the interpreter's path, so the command "COMSPEC"
// alone starts an interactive shell. Answers the exit status, -1 when the
// interpreter cannot be started.
int run_shell_command(std::string_view command);

// Runs a DOS argument list: interpreter, "/c" (either case, optional), words.
// The words, joined by blanks, are the command given to the interpreter with
// -c; with no words the interpreter runs on its own. An empty interpreter
// means command_interpreter(). Words exactly COMSPEC become its path.
int run_dos_args(const std::vector<std::string>& args);

// Runs "<interpreter> -c <command>" with the command as it stands: nothing in
// it is replaced. A directory (a host path) that is not empty is where the
// interpreter starts; this program's own current directory never changes, so
// nothing has to be put back, however the interpreter ends. environment holds
// NAME=value settings the interpreter gets besides this program's own. An
// interpreter that stops (SIGSTOP, or a read of the terminal it may not make)
// is continued once and ended when it stops again, so this program always
// gets the terminal back. Answers the exit status (128 + the signal number
// when a signal ended it), or -1 with err set when the interpreter cannot be
// started (there).
int run_interpreter(std::string_view command, const std::string& directory, int& err,
                    const std::vector<std::string>& environment = {});

// The interpreter's path as one word of a shell command, quoted when it holds
// anything the shell reads specially.
std::string interpreter_word();

// The start of the interactive shell that the word COMSPEC stands for, for
// one run: in it EXIT returns as exit does. The shells known here read a
// start-up file of this program's, made in a private directory for the run
// and removed with this object: bash through --rcfile (the file reads the
// user's own ~/.bashrc first, and bash its system-wide one by itself); sh,
// dash, ash, ksh and mksh through ENV (the file reads the user's own ENV file
// first). Any other shell, or one whose file cannot be made, starts as it is.
class ShellStartup {
 public:
  explicit ShellStartup(const std::string& interpreter);
  ~ShellStartup();
  ShellStartup(const ShellStartup&) = delete;
  ShellStartup& operator=(const ShellStartup&) = delete;

  // The words that start the interpreter in a shell command: its path as a
  // shell word, for bash followed by the --rcfile option.
  const std::string& words() const { return words_; }
  // The NAME=value settings the interpreter is to run with.
  const std::vector<std::string>& environment() const { return environment_; }

 private:
  std::string dir_;
  std::string words_;
  std::vector<std::string> environment_;
};

// The text quoted for a POSIX shell: 'text', each ' written as '\''. Every
// file path put into a command goes through it, so no name can change what
// the command does.
std::string shell_quote(std::string_view text);

// What else run_program asks of the program it runs.
struct ProgramLimits {
  // When not 0, the most the program may write into any one file: a write
  // past it ends the program with SIGXFSZ (128 + SIGXFSZ), the file holding
  // exactly that many bytes.
  std::uint64_t max_file_bytes = 0;
  // When not 0, the program is killed after this many milliseconds
  // (PROGRAM_TIMED_OUT).
  int max_ms = 0;
  // Asked a few times a second while the program runs; true kills it
  // (PROGRAM_STOPPED).
  std::function<bool()> stop;
  // A descriptor of this program's that the program gets as descriptor 3.
  int pass_fd = -1;
  // A directory of the caller's that is emptied and removed, with the program
  // killed, when a signal ends this program while the program runs.
  std::string scratch_dir;
};

// Answers of run_program for a program that was killed on the caller's terms.
constexpr int PROGRAM_STOPPED = -2;
constexpr int PROGRAM_TIMED_OUT = -3;

// Runs argv[0] (looked up in PATH) with argv and no shell. quiet sends its
// output to /dev/null, takes its input from /dev/null and detaches it from
// the terminal, so it can never stop to wait for the sysop. The program never
// outlives this one: it is killed when this program ends, by a signal or
// SIGKILL. Answers the exit status, 128 + the signal number when a signal
// ended it, PROGRAM_STOPPED or PROGRAM_TIMED_OUT, or -1 when it cannot be
// started.
int run_program(const std::vector<std::string>& argv, bool quiet, const ProgramLimits& limits);
int run_program(const std::vector<std::string>& argv, bool quiet, std::uint64_t max_file_bytes = 0);

}  // namespace koram
