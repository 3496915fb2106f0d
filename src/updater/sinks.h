#pragma once

#include "updater/fs.h"
#include "updater/manifest.h"
#include "updater/transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qen::updater {

struct Updater;

constexpr size_t MaxManifestResponse = 66560;

// Collects the manifest in memory: status 200 only, at most 66,560 bytes,
// and the window's cancel button.
class MemSink : public Sink
{
public:
    explicit MemSink(Updater* owner) : owner(owner) {}

    bool onStatus(int32_t status, int64_t start, int64_t total) override;
    bool onData(const uint8_t* data, size_t length) override;
    bool shouldStop() override;

    std::string body;
    bool cancelled{ false };
    Updater* owner;

private:
    bool proceed();
};

enum DlOutcome : int32_t
{
    DlNone = 0,
    DlResumeRejected = 1,
    DlServerError = 2,
    DlRefused = 3,
    DlSizeMismatch = 4,
    DlDiskError = 5,
    DlReadOnly = 6,
    DlCancelled = 7,
};

// Streams one response into the staging file, appending to what an earlier
// attempt left when the server resumes where asked.
class DlSink : public Sink
{
public:
    DlSink(Updater* owner, const ManifestFile* entry, uint64_t resumeFrom);

    bool onStatus(int32_t status, int64_t start, int64_t total) override;
    bool onData(const uint8_t* data, size_t length) override;
    bool shouldStop() override;
    void updateSpeed();
    void reportProgress();

    int32_t outcome{ DlNone };
    uint64_t received;
    uint64_t attemptBytes{ 0 };
    Updater* owner;
    const ManifestFile* entry;
    uint64_t resumeFrom;
    uint64_t sampleBytes;
    uint64_t sampleTimeMs;
    double speed{ 0 };
    std::unique_ptr<FileWriter> writer;
};

} // namespace qen::updater
