// Outside bytes as a "Config" file: loaded, every key read as a value, a list
// and a node, then saved. A file that cannot be read is kept aside, never
// overwritten.
#include "fuzzfolder.h"
#include "resources/config/config.h"
#include "resources/kvml/kvmlnode.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    std::error_code ec;
    std::filesystem::remove_all(folder.workDir().parent_path() / "write", ec);
    std::filesystem::create_directories(folder.workDir().parent_path() / "write", ec);
    folder.write("/settings.kvml", data, size);
    // The write directory holds the file the configuration reads and saves.
    std::filesystem::copy_file(folder.workDir() / "settings.kvml", folder.workDir().parent_path() / "write" / "settings.kvml",
                               std::filesystem::copy_options::overwrite_existing, ec);
    const auto config = std::make_shared<Config>();
    if (config->load("/settings.kvml")) {
        try {
            for (const auto& key : { "window", "login-account", "game-features", "" }) {
                (void)config->getValue(key);
                (void)config->getList(key);
                (void)config->getNodeSize(key);
            }
            config->setValue("fuzz", "1");
            (void)config->save();
        } catch (const std::exception&) {
        }
    }
    config->unload();
    return 0;
}
