// Start-up benchmarks: a measure run in a fresh child process (a fresh
// layer and engine each time), and the best of several such runs.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace bench {

// `measure` in a child process, its result (a plain record) handed back
// through a pipe; false when the child gave none.
template <typename T>
bool in_child_record(const std::function<T()>& measure, T* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const T result = measure();
    if (write(fds[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  const bool got = pid > 0 && read(fds[0], out, sizeof *out) == sizeof *out;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return got;
}

// `measure` in a child process; -1 on failure.
inline double in_child(const std::function<double()>& measure) {
  double ms = -1;
  return in_child_record(measure, &ms) ? ms : -1;
}

// The smallest of `runs` measures, each in its own child; -1 when all failed.
inline double best_of(int runs, const std::function<double()>& measure) {
  double best = -1;
  for (int i = 0; i < runs; i++) {
    const double ms = in_child(measure);
    if (ms >= 0 && (best < 0 || ms < best)) best = ms;
  }
  return best;
}

}  // namespace bench
