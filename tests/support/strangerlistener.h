#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// A process of another user (nobody, 65534) listening on a local socket at `path`: what a local
// stranger who got to the channel's name first would run. Whatever a peer sends it comes back
// through a pipe, so a test sees whether anything was handed to the stranger. Needs root, which
// may bind the socket where the test's user alone may write and then become the stranger.
class StrangerListener {
public:
    static constexpr uid_t kStranger = 65534;

    explicit StrangerListener(const QString& path) {
        if (::geteuid() != 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        int ready[2];
        int heard[2];
        if (::pipe(ready) != 0 || ::pipe(heard) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(heard[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::unlink(address.sun_path);
            // The listener's credentials are taken when it listens: by then it is the stranger.
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(address.sun_path, 0777) != 0 || ::setgid(kStranger) != 0 || ::setuid(kStranger) != 0 ||
                ::listen(fd, 16) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            for (;;) {
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer < 0)
                    continue;
                char buffer[256];
                ssize_t n = 0;
                while ((n = ::read(peer, buffer, sizeof buffer)) > 0)
                    (void)!::write(heard[1], buffer, static_cast<size_t>(n));
                ::close(peer);
            }
        }
        ::close(ready[1]);
        ::close(heard[1]);
        m_heard = heard[0];
        char r = 0;
        pollfd p{ready[0], POLLIN, 0};
        m_listening = m_pid > 0 && ::poll(&p, 1, 5000) == 1 && ::read(ready[0], &r, 1) == 1;
        ::close(ready[0]);
    }
    ~StrangerListener() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_heard >= 0)
            ::close(m_heard);
    }
    StrangerListener(const StrangerListener&) = delete;
    StrangerListener& operator=(const StrangerListener&) = delete;

    [[nodiscard]] bool listening() const { return m_listening; }
    // What peers have sent the stranger so far.
    [[nodiscard]] QByteArray heard() const {
        QByteArray all;
        char buffer[256];
        pollfd p{m_heard, POLLIN, 0};
        while (m_heard >= 0 && ::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(m_heard, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return all;
    }

private:
    pid_t m_pid = -1;
    int m_heard = -1;
    bool m_listening = false;
};
