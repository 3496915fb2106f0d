#pragma once

#include "resources/filestream.h"

#include <atomic>
#include <memory>

// One open sprite file that one thread at a time reads through.
struct SpriteFileHandle
{
    enum State : int
    {
        Fresh = 0,
        Reading = 1,
        Idle = 2
    };

    explicit SpriteFileHandle(FileStreamPtr stream) : file(std::move(stream)) {}

    FileStreamPtr file;
    std::atomic<int> state{ Fresh };
};

using SpriteFileHandlePtr = std::shared_ptr<SpriteFileHandle>;
