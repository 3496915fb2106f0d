#include "updater/fs.h"
#include "updater/sinks.h"
#include "updater/transport.h"
#include "updater/updater.h"

#include <algorithm>

namespace qen::updater {

namespace {

constexpr int BackoffMs[] = { 1000, 2000, 4000, 8000, 15000 };
constexpr int MaxFailedAttempts = 5;
constexpr int WaitSliceMs = 100;

} // namespace

std::string Updater::stagingPath() const
{
    return exePath + ".new";
}

int32_t Updater::download(const ManifestFile& entry)
{
    const std::string staging = stagingPath();
    int failedAttempts = 0;
    int digestFailures = 0;
    for (;;) {
        int64_t size = fs->fileSize(staging);
        uint64_t have = size < 0 ? 0 : static_cast<uint64_t>(size);
        if (have > entry.size) {
            fs->remove(staging);
            have = 0;
        }
        if (have == entry.size) {
            std::string hex;
            if (fs->sha256File(staging, hex) && hex == entry.sha256)
                return DownloadOk;
            log("updater: sha256 mismatch on " + staging);
            fs->remove(staging);
            if (++digestFailures >= 2)
                return DownloadCorrupt;
            continue;
        }

        DlSink sink(this, &entry, have);
        const HttpResult result = transport->get(entry.url, have, sink);
        if (sink.writer) {
            if (!sink.writer->close() && sink.outcome == DlNone)
                sink.outcome = DlDiskError;
            sink.writer.reset();
        }
        // After a cancel the window shows nothing more.
        if (sink.outcome != DlCancelled) {
            sink.updateSpeed();
            sink.reportProgress();
        }

        switch (sink.outcome) {
        case DlRefused:
            log("updater: download refused, HTTP " + std::to_string(result.status));
            return DownloadHttp;
        case DlSizeMismatch: fs->remove(staging); return DownloadCorrupt;
        case DlDiskError: return DownloadDisk;
        case DlReadOnly: return DownloadReadOnly;
        case DlCancelled: return DownloadCancelled;
        case DlResumeRejected: fs->remove(staging); break;
        default: break;
        }
        if (sink.received == entry.size && sink.outcome != DlResumeRejected)
            continue;  // verify what is there
        failedAttempts = sink.attemptBytes > 0 ? 0 : failedAttempts + 1;
        std::string line = "updater: download interrupted at " + std::to_string(sink.received) + " of " + std::to_string(entry.size);
        if (!result.error.empty())
            line += " (" + result.error + ")";
        log(line);
        if (failedAttempts > MaxFailedAttempts)
            return DownloadHttp;
        int wait = BackoffMs[std::max(failedAttempts - 1, 0)];
        while (wait > 0) {
            const int slice = std::min(wait, WaitSliceMs);
            sleepMs(slice);
            wait -= slice;
            if (ui && ui->takeCancelRequest() == static_cast<int32_t>(UiRequest::Cancel))
                return DownloadCancelled;
        }
    }
}

} // namespace qen::updater
