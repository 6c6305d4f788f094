#include "tests/support/CliRun.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void FailChild(int err, const char* what) {
  const char* reason = std::strerror(errno);
  (void)!::write(err, what, std::strlen(what));
  (void)!::write(err, reason, std::strlen(reason));
  ::_exit(127);
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void RunChild(const char* program, char* const* argv, int out, int err, const TRunLimits& limits) {
  const auto fail = [err](const char* what) { FailChild(err, what); };
  if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail("cannot redirect: ");
  const rlimit fileSize{limits.FileSize, limits.FileSize}, memory{limits.Memory, limits.Memory};
  if (limits.FileSize != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) fail("cannot limit: ");
  if (limits.Memory != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &memory) != 0) fail("cannot limit: ");
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (limits.User && (::setgroups(0, nullptr) != 0 || ::setgid(*limits.User) != 0 || ::setuid(*limits.User) != 0))
    fail("cannot change user: ");
  ::execv(program, argv);
  FailChild(err, "cannot run: ");
}

} // namespace

TCliRun RunProgram(const std::string& program, const TTempDir& dir, const std::vector<std::string>& args,
                   const TRunLimits& limits) {
  const std::string outPath = dir.Dir() + "stdout", errPath = dir.Dir() + "stderr";
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  TCliRun run;
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0 && err >= 0) {
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(program.c_str(), argv.data(), out, err, limits);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
      run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  run.Out = ReadFileBytes(outPath);
  run.Err = ReadFileBytes(errPath);
  return run;
}
