#include "sound/soundtest.h"

#include "app/stdext/exception.h"
#include "resources/filestream.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/oggsoundfile.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundfile.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using soundtest::SoundTest;

class SoundFileTest : public SoundTest
{
};

TEST_F(SoundFileTest, AMonoSecondDecodesToItsSizeAndFillsABuffer)
{
    writeFile("tone.ogg", soundkit::encodeTone(1, 44100, 44100, 440));
    g_sounds.init();
    const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getChannels(), 1);
    EXPECT_EQ(file->getRate(), 44100);
    EXPECT_EQ(file->getBps(), 16);
    EXPECT_EQ(file->getSize(), 88200);
    EXPECT_EQ(file->getSampleFormat(), AL_FORMAT_MONO16);
    EXPECT_EQ(file->getName(), "/tone.ogg");

    SoundBuffer buffer;
    ASSERT_TRUE(buffer.fillBuffer(file));
    ALint size = 0;
    alGetBufferi(buffer.getBufferId(), AL_SIZE, &size);
    EXPECT_EQ(size, 88200);
}

TEST_F(SoundFileTest, ReadsInPiecesAndRewinds)
{
    writeFile("stereo.ogg", soundkit::encodeTone(2, 22050, 5000, 300));
    const SoundFilePtr file = SoundFile::loadSoundFile("/stereo.ogg");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->getSize(), 20000);
    EXPECT_EQ(file->getSampleFormat(), AL_FORMAT_STEREO16);

    std::vector<char> whole(20000);
    EXPECT_EQ(file->read(whole.data(), 20000), 20000);
    char more[64];
    EXPECT_EQ(file->read(more, sizeof more), 0) << "past the end";

    file->reset();
    std::vector<char> pieces;
    std::vector<char> piece(3001);
    for (int got; (got = file->read(piece.data(), static_cast<int>(piece.size()))) > 0;)
        pieces.insert(pieces.end(), piece.begin(), piece.begin() + got);
    EXPECT_EQ(pieces, whole);
}

TEST_F(SoundFileTest, ASeekToAToldPositionDecodesTheSameSamplesAgain)
{
    // Streams decoded ahead go back to where a dropped chunk began.
    soundkit::VorbisRecipe recipe;
    recipe.channels = 2;
    recipe.frames = 3 * 44100;
    recipe.sample = [](int64_t frame, int channel) { return static_cast<float>((frame * (channel + 5)) % 300) / 600.0f - 0.25f; };
    writeFile("music.ogg", soundkit::encodeVorbis(recipe));
    const SoundFilePtr file = SoundFile::loadSoundFile("/music.ogg");
    ASSERT_TRUE(file);
    std::vector<char> whole(static_cast<size_t>(file->getSize()));
    ASSERT_EQ(file->read(whole.data(), file->getSize()), file->getSize());

    for (const int64_t frame : { int64_t{ 0 }, int64_t{ 1 }, int64_t{ 25600 }, int64_t{ 70001 }, int64_t{ 3 * 44100 - 10 } }) {
        SCOPED_TRACE(frame);
        file->reset();
        std::vector<char> skipped(static_cast<size_t>(frame * 4));
        ASSERT_EQ(file->read(skipped.data(), static_cast<int>(skipped.size())), static_cast<int>(skipped.size()));
        ASSERT_EQ(file->tell(), frame);
        std::vector<char> first(8192), again(8192);
        const int got = file->read(first.data(), 8192);
        file->seek(frame);
        ASSERT_EQ(file->read(again.data(), 8192), got);
        EXPECT_EQ(first, again);
        EXPECT_TRUE(std::equal(first.begin(), first.begin() + got, whole.begin() + frame * 4));
    }
}

struct BadFile
{
    const char* name;
    std::string bytes;
    const char* thrown;  // the exception's text, or nullptr
    const char* logged;  // the logged text when nothing is thrown
};

TEST_F(SoundFileTest, BadFilesGiveAClearErrorAndNoFile)
{
    const std::string tone = soundkit::encodeTone(1, 8000, 4000, 200);
    soundkit::VorbisRecipe huge;
    // Enough pages that the decoder takes the last granule as the length.
    huge.frames = 88200;
    huge.sample = [](int64_t frame, int) { return static_cast<float>(frame * 7919 % 200 - 100) / 200.0f; };
    huge.lastGranule = int64_t{ 1 } << 62;
    const std::vector<BadFile> cases = {
        { "wave", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "unknown sound file format /bad.ogg", nullptr },
        { "empty", "", "unknown sound file format /bad.ogg", nullptr },
        { "three bytes", "Ogg", "unknown sound file format /bad.ogg", nullptr },
        { "not vorbis", soundkit::encodeForeignOgg(), nullptr, "Ogg file not supported: /bad.ogg" },
        { "header only", tone.substr(0, 40), nullptr, "Ogg file not supported: /bad.ogg" },
        { "last granule 2^62", soundkit::encodeVorbis(huge), nullptr, "Ogg file not supported: /bad.ogg" },
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.ogg", c.bytes);
        LogCapture log;
        if (c.thrown) {
            try {
                SoundFile::loadSoundFile("/bad.ogg");
                ADD_FAILURE() << "nothing thrown";
            } catch (const stdext::exception& e) {
                EXPECT_EQ(std::string(e.what()), c.thrown);
            }
        } else {
            EXPECT_FALSE(SoundFile::loadSoundFile("/bad.ogg"));
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
    }
}

TEST_F(SoundFileTest, AMissingFileThrowsTheOpenError)
{
    try {
        SoundFile::loadSoundFile("/nothing.ogg");
        ADD_FAILURE() << "nothing thrown";
    } catch (const stdext::exception& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("unable to open file '/nothing.ogg': ")) << e.what();
    }
}

TEST_F(SoundFileTest, AFileCutMidPageReadsShortAndEnds)
{
    const std::string tone = soundkit::encodeTone(1, 8000, 16000, 200);
    for (const size_t cut : { tone.size() / 2, tone.size() - 7 }) {
        SCOPED_TRACE(cut);
        writeFile("cut.ogg", tone.substr(0, cut));
        LogCapture log;
        const SoundFilePtr file = SoundFile::loadSoundFile("/cut.ogg");
        if (!file)
            continue; // refused as unsupported: as clear as a short read
        ASSERT_GT(file->getSize(), 0);
        ASSERT_LE(file->getSize(), 32000);
        std::vector<char> samples(static_cast<size_t>(file->getSize()));
        const int got = file->read(samples.data(), file->getSize());
        EXPECT_GE(got, 0);
        EXPECT_LE(got, file->getSize());
        char more[16];
        EXPECT_EQ(file->read(more, sizeof more), 0);
    }
}

TEST_F(SoundFileTest, TheStreamCallbacksRefuseWhatTheyCannotDo)
{
    writeFile("data.bin", "0123456789");
    const FileStreamPtr stream = g_resources.openFile("/data.bin");
    stream->cache();
    const ov_callbacks callbacks = OggSoundFile::streamCallbacks();

    EXPECT_EQ(callbacks.seek_func(stream.get(), 0, 3), -1) << "unknown origin";
    EXPECT_EQ(callbacks.seek_func(stream.get(), 4, SEEK_SET), 0);
    EXPECT_EQ(callbacks.tell_func(stream.get()), 4);
    EXPECT_EQ(callbacks.seek_func(stream.get(), 2, SEEK_CUR), 0);
    EXPECT_EQ(callbacks.tell_func(stream.get()), 6);
    EXPECT_EQ(callbacks.seek_func(stream.get(), -3, SEEK_END), 0);
    EXPECT_EQ(callbacks.tell_func(stream.get()), 7);
    EXPECT_EQ(callbacks.seek_func(stream.get(), 1, SEEK_END), -1) << "past the end";
    EXPECT_EQ(callbacks.seek_func(stream.get(), -20, SEEK_CUR), -1) << "before the start";
    EXPECT_EQ(callbacks.seek_func(stream.get(), int64_t{ 1 } << 40, SEEK_SET), -1) << "beyond 32 bits";
    EXPECT_EQ(callbacks.tell_func(stream.get()), 7) << "a refused seek moves nothing";

    char bytes[8]{};
    EXPECT_EQ(callbacks.read_func(bytes, 1, 8, stream.get()), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
}

}
