#pragma once
// Permission tests need a user whom permissions bind: root reads and writes anything. Run as
// root, the body runs in a child process that has become "nobody" first; the child's result
// comes back as its exit status, so the body reports through its return value and files.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantric::test {

inline constexpr uid_t NOBODY = 65534;

template <class Body>
bool run_unprivileged(Body&& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vantric::test
