#pragma once

#include "waitlimit.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The program under test, started with its output on a pipe (standard
// error merged in), so that a test can read along while it runs.
class ChildProcess
{
public:
    struct Options
    {
        std::vector<std::string> args; // after the program path
        std::string workDir;
        std::vector<std::string> setEnv;   // "NAME=value"
        std::vector<std::string> unsetEnv; // names
    };

    explicit ChildProcess(const std::string& program, const Options& options)
    {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool drop = false;
            for (const auto& unset : options.unsetEnv)
                drop = drop || unset == name;
            for (const auto& set : options.setEnv)
                drop = drop || set.substr(0, set.find('=')) == name;
            if (!drop)
                env.push_back(text);
        }
        env.insert(env.end(), options.setEnv.begin(), options.setEnv.end());

        std::vector<std::string> args{ program };
        args.insert(args.end(), options.args.begin(), options.args.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (!options.workDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fds[0];
    }

    ~ChildProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Once reaped, the id may be another process's.
    void signal(int sig)
    {
        if (!m_exited)
            kill(m_pid, sig);
    }

    // Reads until the output holds the text; false on timeout or end of output.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(timeout);
        while (m_output.find(text) == std::string::npos) {
            if (!readSome(deadline))
                return m_output.find(text) != std::string::npos;
        }
        return true;
    }

    // Reads the rest of the output and waits for the exit; the exit code,
    // 128 + the signal number when a signal ended it, -1 on timeout.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        if (m_exited)
            return m_status;
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(timeout);
        while (readSome(deadline)) {
        }
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_exited = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_status;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            usleep(10000);
        }
    }

    const std::string& output() const { return m_output; }

    size_t count(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = m_output.find(text); at != std::string::npos; at = m_output.find(text, at + text.size()))
            ++n;
        return n;
    }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        if (m_out < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ m_out, POLLIN, 0 };
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            return true;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_output.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t m_pid{ -1 };
    int m_out{ -1 };
    bool m_exited{ false };
    int m_status{ -1 };
    std::string m_output;
};
