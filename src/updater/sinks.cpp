#include "updater/sinks.h"

#include "updater/updater.h"

namespace qen::updater {

namespace {

bool cancelRequested(Updater* owner)
{
    return owner && owner->ui && owner->ui->takeCancelRequest() == static_cast<int32_t>(UiRequest::Cancel);
}

} // namespace

bool MemSink::proceed()
{
    if (cancelRequested(owner))
        cancelled = true;
    return !cancelled;
}

bool MemSink::onStatus(int32_t status, int64_t, int64_t)
{
    if (status != 200)
        return false;
    return proceed();
}

bool MemSink::onData(const uint8_t* data, size_t length)
{
    if (body.size() + length > MaxManifestResponse)
        return false;
    body.append(reinterpret_cast<const char*>(data), length);
    return proceed();
}

bool MemSink::shouldStop()
{
    return !proceed();
}

DlSink::DlSink(Updater* owner, const ManifestFile* entry, uint64_t resumeFrom)
    : received(resumeFrom), owner(owner), entry(entry), resumeFrom(resumeFrom), sampleBytes(resumeFrom),
      sampleTimeMs(owner->nowMs())
{
}

void DlSink::updateSpeed()
{
    const uint64_t now = owner->nowMs();
    if (!(sampleTimeMs < now && received >= sampleBytes))
        return;
    const double rate = static_cast<double>(received - sampleBytes) * 1000.0 / static_cast<double>(now - sampleTimeMs);
    speed = speed == 0 ? rate : speed * 0.7 + rate * 0.3;
    sampleBytes = received;
    sampleTimeMs = now;
}

void DlSink::reportProgress()
{
    owner->report(static_cast<uint32_t>(ProgressPhase::Downloading), "updater.downloading", "", received, entry->size, speed);
}

bool DlSink::onStatus(int32_t status, int64_t start, int64_t total)
{
    if (status == 416) {
        outcome = DlResumeRejected;
        return false;
    }
    if (status >= 500) {
        outcome = DlServerError;
        return false;
    }
    if (status != 200 && status != 206) {
        outcome = DlRefused;
        return false;
    }
    if (total >= 0 && static_cast<uint64_t>(total) != entry->size) {
        outcome = DlSizeMismatch;
        return false;
    }
    bool append = true;
    if (status == 206) {
        if (resumeFrom == 0 || start < 0 || static_cast<uint64_t>(start) != resumeFrom) {
            outcome = DlResumeRejected;
            return false;
        }
    } else {
        // The whole file comes again.
        received = 0;
        sampleBytes = 0;
        append = false;
    }
    int32_t errorClass = 0;
    writer = owner->fs->openWriter(owner->stagingPath(), append, errorClass);
    if (!writer) {
        outcome = errorClass == FsAccessDenied ? DlReadOnly : DlDiskError;
        return false;
    }
    updateSpeed();
    reportProgress();
    return true;
}

bool DlSink::onData(const uint8_t* data, size_t length)
{
    if (!writer) {
        outcome = DlRefused;
        return false;
    }
    if (received + length > entry->size) {
        outcome = DlSizeMismatch;
        return false;
    }
    if (!writer->write(data, length)) {
        outcome = DlDiskError;
        return false;
    }
    received += length;
    attemptBytes += length;
    if (cancelRequested(owner)) {
        outcome = DlCancelled;
        return false;
    }
    if (owner->nowMs() - sampleTimeMs <= 99)
        return true;
    updateSpeed();
    reportProgress();
    return true;
}

bool DlSink::shouldStop()
{
    if (!cancelRequested(owner))
        return false;
    outcome = DlCancelled;
    return true;
}

} // namespace qen::updater
