/*
 * Forks a child that redirects its output into two files, applies the limits and executes the
 * program, while the parent waits with a deadline and then reads both files back. A child that
 * fails before the program starts writes its reason into the error file and exits with 127, so the
 * caller finds both in the ordinary result.
 */
#include "tests/support/CliRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void FailChild(int err, const char* what) {
  // Taken before the first write, which may itself change errno.
  const char* reason = std::strerror(errno);
  (void)!::write(err, what, std::strlen(what));
  (void)!::write(err, reason, std::strlen(reason));
  ::_exit(127);
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void RunChild(const char* program, char* const* argv, int out, int err, const TRunLimits& limits) {
  const auto fail = [err](const char* what) { FailChild(err, what); };
  if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail("cannot redirect: ");
  // Soft and hard limits are set alike, so an unprivileged program cannot raise them again.
  const rlimit fileSize{limits.FileSize, limits.FileSize}, memory{limits.Memory, limits.Memory};
  if (limits.FileSize != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) fail("cannot limit: ");
  if (limits.Memory != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &memory) != 0) fail("cannot limit: ");
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across exec, and so does the signal mask, hence both are reset.
  // The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The user goes last: once root is given up, changing the groups would be refused.
  if (limits.User && (::setgroups(0, nullptr) != 0 || ::setgid(*limits.User) != 0 || ::setuid(*limits.User) != 0))
    fail("cannot change user: ");
  ::execv(program, argv);
  FailChild(err, "cannot run: ");
}

// Waits for the child to end, at most `seconds`; one that is still running
// then is killed and reaped, and false returned. Without pidfd support the
// wait has no limit. False also when the child cannot be waited for.
bool WaitForChild(pid_t pid, int seconds, int& status) {
  // Through the system call: Debian 12's C library declares its wrapper
  // without C linkage.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd ended{pidfd, POLLIN, 0};
    int ready = -1;
    do {
      // Worked out again after each interruption, so signals do not extend the deadline. The floor
      // of 0 matters because poll takes a negative timeout as no limit.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      ready = ::poll(&ended, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
  }
  return ::waitpid(pid, &status, 0) == pid;
}

} // namespace

TCliRun RunProgram(const std::string& program, const TTempDir& dir, const std::vector<std::string>& args,
                   const TRunLimits& limits) {
  const std::string outPath = dir.Dir() + "stdout", errPath = dir.Dir() + "stderr";
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must stay unchanged until the fork.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  TCliRun run;
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0 && err >= 0) {
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(program.c_str(), argv.data(), out, err, limits);
    int status = 0;
    if (pid > 0 && WaitForChild(pid, limits.Seconds, status)) {
      // A program killed by signal 9 gives 128 + 9 = 137.
      run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.Finished = WIFEXITED(status);
    }
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  run.Out = ReadFileBytes(outPath);
  run.Err = ReadFileBytes(errPath);
  return run;
}

TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const TRunLimits& limits) {
  const TTempDir dir;
  return RunProgram(program, dir, args, limits);
}
