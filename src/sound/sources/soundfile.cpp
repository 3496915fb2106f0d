#include "sound/sources/soundfile.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "sound/sources/oggsoundfile.h"

#include <cstring>

SoundFilePtr SoundFile::loadSoundFile(const std::string& path)
{
    FileStreamPtr file = g_resources.openFile(path);
    if (!file)
        throw stdext::exception(stdext::format("unable to open {}", path));

    // Decoding then reads memory only.
    file->cache();

    char magic[4]{};
    const int got = file->read(magic, 1, 4);
    file->seek(0);
    if (got != 4 || std::memcmp(magic, "OggS", 4) != 0)
        throw stdext::exception(stdext::format("unknown sound file format {}", path));

    auto ogg = std::make_shared<OggSoundFile>(file);
    if (!ogg->prepareOgg())
        return nullptr;
    return ogg;
}

std::string SoundFile::getName() const { return m_file ? m_file->name() : std::string(); }

ALenum SoundFile::getSampleFormat() const
{
    if (m_channels == 1) {
        if (m_bps == 16)
            return AL_FORMAT_MONO16;
        if (m_bps == 8)
            return AL_FORMAT_MONO8;
    } else if (m_channels == 2) {
        if (m_bps == 16)
            return AL_FORMAT_STEREO16;
        if (m_bps == 8)
            return AL_FORMAT_STEREO8;
    }
    return UndeterminedFormat;
}
