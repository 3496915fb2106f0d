#include "sound/soundtest.h"

#include "sound/soundbank.h"
#include "net/gamehook.h"
#include "sound/manager/soundcatalogue.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using soundtest::countOf;
using soundbank::addEffect;
using soundbank::addSound;
using soundbank::addStream;
using soundtest::SoundTest;

namespace proto = kvengine::protobuf::sounds;

class SoundCatalogueTest : public SoundTest
{
protected:
    void TearDown() override
    {
        g_gameHook.setClientVersion(0);
        SoundTest::TearDown();
    }

    void writeBank(const std::string& name, const proto::Sounds& bank) { writeFile("snd/" + name, bank.SerializeAsString()); }
    void writeCatalogue(const std::string& json) { writeFile("snd/catalog-sound.json", json); }

    SoundCatalogue m_catalogue;
};

TEST_F(SoundCatalogueTest, AMissingCatalogueFailsAndNewerClientsSaySo)
{
    for (const auto& [version, warns] : std::vector<std::pair<uint16_t, bool>>{ { 1299, false }, { 1300, true } }) {
        SCOPED_TRACE(version);
        g_gameHook.setClientVersion(version);
        LogCapture log;
        EXPECT_FALSE(m_catalogue.loadClientFiles("/snd/"));
        EXPECT_EQ(countOf(log.text(), "Failed to load '/snd/' (Sounds): unable to open file"), warns ? 1u : 0u) << log.text();
    }
}

TEST_F(SoundCatalogueTest, BanksLoadInOrderAndTheLaterOneReplacesEffectsAndStreams)
{
    proto::Sounds first;
    addSound(first, 1, "one.ogg");
    addSound(first, 2, "two.ogg");
    addSound(first, 2, "two-again.ogg");
    addEffect(first, 10, proto::NUMERIC_SOUND_TYPE_SPELL_ATTACK, { 1, 2 });
    addEffect(first, 10, proto::NUMERIC_SOUND_TYPE_UI, {}, 2);
    addEffect(first, 11, proto::NUMERIC_SOUND_TYPE_UI, {}, 1);
    addStream(first, 50, { 3000, 3001 }, 0, { { 7, 0 } });
    writeBank("first.dat", first);
    proto::Sounds second;
    addSound(second, 3, "three.ogg");
    addEffect(second, 12, proto::NUMERIC_SOUND_TYPE_PARTY, {}, 3);
    addStream(second, 60, { 3001 }, 14, { { 9, 3 } });
    addStream(second, 60, { 3002 }, 30, {});
    writeBank("second.dat", second);
    writeCatalogue(R"([{"type": "sounds", "file": "first.dat"}, {"type": "music", "file": 5},
                       {"type": "sounds", "file": "second.dat"}])");

    LogCapture log;
    EXPECT_TRUE(m_catalogue.loadClientFiles("/snd/"));
    EXPECT_EQ(log.text(), "");
    // Names add up over banks; a repeated id takes the later name.
    EXPECT_EQ(m_catalogue.getAudioFileName(1), "one.ogg");
    EXPECT_EQ(m_catalogue.getAudioFileName(2), "two-again.ogg");
    EXPECT_EQ(m_catalogue.getAudioFileName(3), "three.ogg");
    EXPECT_EQ(m_catalogue.getAudioFileName(4), "");
    // Effects and streams are the later bank's; a repeated id keeps the first.
    EXPECT_FALSE(m_catalogue.getNumericSoundEffect(10));
    ASSERT_TRUE(m_catalogue.getNumericSoundEffect(12));
    EXPECT_EQ(m_catalogue.getNumericSoundEffect(12)->type, NUMERIC_SOUND_TYPE_PARTY);
    EXPECT_EQ(m_catalogue.getNumericSoundEffect(12)->simpleSoundId, 3u);
    EXPECT_FALSE(m_catalogue.getObjectStream(50));
    ASSERT_TRUE(m_catalogue.getObjectStream(60));
    EXPECT_EQ(m_catalogue.getObjectStream(60)->maxDistance, 14u);
    EXPECT_EQ(*m_catalogue.getObjectStreamsOf(3001), std::vector<uint32_t>({ 60, 60 }));
    EXPECT_FALSE(m_catalogue.getObjectStreamsOf(3000));
    EXPECT_FALSE(m_catalogue.getObjectStreamsOf(3002)) << "the repeated stream's own types are not counted";
    EXPECT_EQ(m_catalogue.getMaxObjectStreamDistance(), 14u);
}

TEST_F(SoundCatalogueTest, TheFirstEffectOfAnIdWinsAndDistanceZeroIsEight)
{
    proto::Sounds bank;
    addEffect(bank, 10, proto::NUMERIC_SOUND_TYPE_SPELL_ATTACK, { 1, 2 });
    addEffect(bank, 10, proto::NUMERIC_SOUND_TYPE_UI, {}, 2);
    addStream(bank, 50, { 3000 }, 0, { { 7, 0 }, { 9, 3 }, { 11, 3 } });
    writeBank("bank.dat", bank);
    ASSERT_TRUE(m_catalogue.loadSoundbank("/snd/", "bank.dat"));
    const NumericSoundEffectEntry* effect = m_catalogue.getNumericSoundEffect(10);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->type, NUMERIC_SOUND_TYPE_SPELL_ATTACK);
    EXPECT_EQ(effect->randomSoundIds, std::vector<uint32_t>({ 1, 2 }));
    EXPECT_EQ(effect->simpleSoundId, 0u);

    const AmbienceObjectStreamEntry* stream = m_catalogue.getObjectStream(50);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->maxDistance, 8u);
    EXPECT_EQ(m_catalogue.getMaxObjectStreamDistance(), 8u);
    for (const auto& [count, sound] : std::vector<std::pair<uint32_t, uint32_t>>{ { 0, 7 }, { 1, 7 }, { 2, 7 }, { 3, 11 }, { 4, 11 }, { 1000, 11 } })
        EXPECT_EQ(SoundCatalogue::getObjectStreamSoundId(*stream, count), sound) << count;
    EXPECT_EQ(SoundCatalogue::getObjectStreamSoundId(AmbienceObjectStreamEntry{}, 5), 0u);
}

TEST_F(SoundCatalogueTest, AnEmptyBankEmptiesEffectsAndStreamsButKeepsNames)
{
    proto::Sounds bank;
    addSound(bank, 1, "one.ogg");
    addEffect(bank, 10, proto::NUMERIC_SOUND_TYPE_UI, {}, 1);
    addStream(bank, 50, { 3000 }, 20, {});
    writeBank("bank.dat", bank);
    writeFile("snd/empty.dat", "");
    ASSERT_TRUE(m_catalogue.loadSoundbank("/snd/", "bank.dat"));
    ASSERT_TRUE(m_catalogue.loadSoundbank("/snd/", "empty.dat"));
    EXPECT_EQ(m_catalogue.getAudioFileName(1), "one.ogg");
    EXPECT_TRUE(m_catalogue.getNumericSoundEffects().empty());
    EXPECT_TRUE(m_catalogue.getObjectStreams().empty());
    EXPECT_FALSE(m_catalogue.getObjectStreamsOf(3000));
    EXPECT_EQ(m_catalogue.getMaxObjectStreamDistance(), 8u);
}

TEST_F(SoundCatalogueTest, CataloguesOfOtherShapes)
{
    proto::Sounds bank;
    addSound(bank, 1, "one.ogg");
    writeBank("bank.dat", bank);
    struct Shape
    {
        const char* json;
        bool loads;
        bool bankLoaded;
        const char* failure;
    };
    const std::vector<Shape> shapes = {
        { R"({"b": {"type": "sounds", "file": "bank.dat"}, "a": {"type": "other"}})", true, true, nullptr },
        { "null", true, false, nullptr },
        { "[]", true, false, nullptr },
        { R"([{"file": "bank.dat"}, {"type": "sounds"}, {"type": 3, "file": "bank.dat"}])", true, false, nullptr },
        { R"([{"type": "sounds", "file": "missing.dat"}])", true, false, nullptr },
        { R"([{"type": "sounds", "file": "bank.dat"}, 5])", false, true, "cannot use operator[] with a string argument with number" },
        { R"([{"type": "sounds", "file": 5}])", false, false, "type must be string, but is number" },
        { "[{\"type\": ", false, false, "parse error" },
        { "\x01\xfe\x80 not json", false, false, "parse error" },
    };
    g_gameHook.setClientVersion(1300);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.json);
        SoundCatalogue catalogue;
        writeCatalogue(shape.json);
        LogCapture log;
        EXPECT_EQ(catalogue.loadClientFiles("/snd/"), shape.loads);
        EXPECT_EQ(catalogue.getAudioFileName(1) == "one.ogg", shape.bankLoaded);
        if (shape.failure) {
            EXPECT_NE(log.text().find(std::string("Failed to load '/snd/' (Sounds): ")), std::string::npos) << log.text();
            EXPECT_NE(log.text().find(shape.failure), std::string::npos) << log.text();
        }
    }
}

TEST_F(SoundCatalogueTest, ABrokenBankIsLoggedAndTheTablesStay)
{
    proto::Sounds bank;
    addSound(bank, 1, "one.ogg");
    addEffect(bank, 10, proto::NUMERIC_SOUND_TYPE_UI, {}, 1);
    writeBank("bank.dat", bank);
    ASSERT_TRUE(m_catalogue.loadSoundbank("/snd/", "bank.dat"));
    for (const std::string& bytes : { std::string("\xff\xff\xff\xff\x0f garbage", 13), std::string("\x0a\x05\x08", 3) }) {
        writeFile("snd/broken.dat", bytes);
        LogCapture log;
        EXPECT_FALSE(m_catalogue.loadSoundbank("/snd/", "broken.dat"));
        EXPECT_NE(log.text().find("Failed to load soundbank 'broken.dat': Couldn't parse appearances lib."), std::string::npos) << log.text();
        EXPECT_TRUE(m_catalogue.getNumericSoundEffect(10));
    }
    LogCapture log;
    EXPECT_FALSE(m_catalogue.loadSoundbank("/snd/", "missing.dat"));
    EXPECT_NE(log.text().find("Failed to load soundbank 'missing.dat': unable to open file"), std::string::npos) << log.text();
}

TEST_F(SoundCatalogueTest, ALoadedBankHasTheAmbientsRebuilt)
{
    proto::Sounds bank;
    addSound(bank, 1, "one.ogg");
    writeBank("bank.dat", bank);
    writeCatalogue(R"([{"type": "sounds", "file": "bank.dat"}])");
    ASSERT_FALSE(g_sounds.isRebuildPending());
    EXPECT_TRUE(g_sounds.loadClientFiles("/snd/"));
    EXPECT_TRUE(g_sounds.isRebuildPending());
    EXPECT_EQ(g_sounds.getCatalogue().getAudioFileName(1), "one.ogg");
}

}
