#pragma once

// An in-memory file system with injected failures, and a transport that
// answers from a script.
#include "updater/fs.h"
#include "updater/sha256.h"
#include "updater/transport.h"
#include "updater/updater.h"

#include <algorithm>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace updatertest {

class MemFs : public qen::updater::Fs
{
public:
    std::map<std::string, std::string> files;
    int32_t failWrites{ 0 };  // class returned by writeFileAtomic, 0 none
    int writes{ 0 };

    int64_t fileSize(const std::string& path) override
    {
        const auto found = files.find(path);
        return found == files.end() ? -1 : static_cast<int64_t>(found->second.size());
    }
    bool readFile(const std::string& path, std::string& out, uint64_t maxBytes) override
    {
        const auto found = files.find(path);
        if (found == files.end() || found->second.size() > maxBytes)
            return false;
        out = found->second;
        return true;
    }
    int32_t writeFileAtomic(const std::string& path, const std::string& content) override
    {
        ++writes;
        if (failWrites)
            return failWrites;
        files[path] = content;
        return 0;
    }
    std::unique_ptr<qen::updater::FileWriter> openWriter(const std::string& path, bool append, int32_t& errorClass) override
    {
        errorClass = 0;
        if (!append)
            files[path].clear();
        return std::make_unique<Writer>(files[path]);
    }
    int32_t rename(const std::string& from, const std::string& to) override
    {
        const auto found = files.find(from);
        if (found == files.end())
            return 1;
        files[to] = found->second;
        files.erase(from);
        return 0;
    }
    int32_t link(const std::string& from, const std::string& to) override
    {
        const auto found = files.find(from);
        if (found == files.end())
            return 1;
        if (files.count(to))
            return 3;
        files[to] = found->second;
        return 0;
    }
    int32_t remove(const std::string& path) override { return files.erase(path) ? 0 : 1; }
    bool sha256File(const std::string& path, std::string& hex) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return false;
        hex = qen::updater::sha256Hex(found->second.data(), found->second.size());
        return true;
    }
    int32_t probeWritable(const std::string&) override { return 0; }

private:
    struct Writer : qen::updater::FileWriter
    {
        explicit Writer(std::string& file) : file(file) {}
        bool write(const void* data, size_t length) override
        {
            file.append(static_cast<const char*>(data), length);
            return true;
        }
        bool close() override { return true; }
        std::string& file;
    };
};

// One scripted answer: a status and body handed to the sink, or a failure.
struct Answer
{
    Answer(int32_t status, std::string body, std::string error = {})
        : status(status), body(std::move(body)), error(std::move(error)) {}

    int32_t status{ 200 };
    std::string body;
    std::string error;       // set: the request fails before any status
    int64_t start{ -1 };
    int64_t total{ -2 };     // -2: the body's length for a 200
    std::function<void()> during;  // run between status and body
};

class ScriptedTransport : public qen::updater::Transport
{
public:
    std::deque<Answer> answers;
    std::vector<std::pair<std::string, uint64_t>> requests;

    qen::updater::HttpResult get(const std::string& url, uint64_t resumeFrom, qen::updater::Sink& sink) override
    {
        requests.emplace_back(url, resumeFrom);
        qen::updater::HttpResult result;
        if (answers.empty()) {
            result.error = "request 2";
            return result;
        }
        Answer answer = answers.front();
        answers.pop_front();
        if (!answer.error.empty()) {
            result.error = answer.error;
            return result;
        }
        result.status = answer.status;
        const int64_t total = answer.total == -2 ? (answer.status == 200 ? static_cast<int64_t>(answer.body.size()) : -1) : answer.total;
        if (!sink.onStatus(answer.status, answer.start, total)) {
            result.aborted = true;
            return result;
        }
        if (answer.during)
            answer.during();
        for (size_t at = 0; at < answer.body.size(); at += 4096) {
            const size_t length = std::min<size_t>(4096, answer.body.size() - at);
            if (!sink.onData(reinterpret_cast<const uint8_t*>(answer.body.data() + at), length)) {
                result.aborted = true;
                return result;
            }
        }
        result.complete = true;
        return result;
    }
};

// A window stand-in whose cancel request the test sets.
struct ScriptedUi : qen::updater::IUpdaterUi
{
    std::vector<qen::updater::ProgressState> states;
    int32_t pending{ 0 };
    std::function<int32_t()> next;  // when set, answers every take

    void update(const qen::updater::ProgressState& state) override { states.push_back(state); }
    int32_t takeCancelRequest() override
    {
        if (next)
            return next();
        const int32_t value = pending;
        pending = 0;
        return value;
    }
    void close() override {}
};

} // namespace updatertest
