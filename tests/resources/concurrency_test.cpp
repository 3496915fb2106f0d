#include "resources_support.h"

#include <atomic>
#include <thread>

using namespace qentest;

namespace {

class ResourcesConcurrency : public ResourcesTest {};

// Worker threads read the appended archive while the processing thread does:
// every open file has its own reader of the executable.
TEST_F(ResourcesConcurrency, ThreadsReadTheAppendedArchiveAtOnce)
{
    ZipBuilder zip;
    for (int i = 0; i < 4; ++i) {
        zip.add("modules/m" + std::to_string(i) + "/big.bin", patternText(40000 + i), ZipBuilder::Deflate);
        zip.add("data/f" + std::to_string(i) + ".txt", patternText(3000 + i));
    }
    const std::filesystem::path exe = m_data.path() / "quennith";
    writeDiskFile(exe, std::string(5000, '\x90') + zip.build());
    ASSERT_TRUE(g_resources.mountAppendedArchive(exe));

    std::atomic<int> mismatches{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int round = 0; round < 20; ++round) {
                const int i = (t + round) % 4;
                if (g_resources.readFileContents("/m" + std::to_string(i) + "/big.bin") != patternText(40000 + i))
                    ++mismatches;
                FileStreamPtr file = g_resources.openFile("/f" + std::to_string(i) + ".txt");
                file->seek(static_cast<uint32_t>(round * 100));
                char buffer[50];
                file->read(buffer, sizeof(buffer));
                if (std::string(buffer, sizeof(buffer)) != patternText(3000 + i).substr(round * 100, 50))
                    ++mismatches;
                if (g_resources.getRealDir("/data/f" + std::to_string(i) + ".txt") != "Quennith74.zip")
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}
