#pragma once

#include "resources/resourcemanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// A PhysFS session over a fresh temporary folder: "work" (holding init.lua,
// the current directory while the test runs), "data" at the front of the
// search path and "write" as the write directory.
class VfsSession : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-vfs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_previousDir = std::filesystem::current_path();
        for (const char* dir : { "work", "data", "write" })
            std::filesystem::create_directories(m_root / dir);
        writeDisk(workDir() / "init.lua", "");
        std::filesystem::current_path(workDir());

        g_resources.init("test");
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.addSearchPath(dataDir().string(), true));
        ASSERT_TRUE(g_resources.setWriteDir(writeDir().string()));
    }

    void TearDown() override
    {
        g_resources.terminate();
        std::filesystem::current_path(m_previousDir);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path workDir() const { return m_root / "work"; }
    std::filesystem::path dataDir() const { return m_root / "data"; }
    std::filesystem::path writeDir() const { return m_root / "write"; }

    static void writeDisk(const std::filesystem::path& path, const std::string& content)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    static std::string readDisk(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_previousDir;
};
