#pragma once

#include "app/core/graphicalapplication.h"
#include "graphics/text/ttfloader.h"
#include "resources/vfs_session.h"

#include <filesystem>
#include <string>

// A VFS session with FreeType started, DejaVu fonts copied into the data
// folder and the HUD scale under the test's control.
class TTFSession : public VfsSession
{
protected:
    static constexpr const char* DejaVuDir = "/usr/share/fonts/truetype/dejavu/";

    void SetUp() override
    {
        VfsSession::SetUp();
        TTFLoader::init();
        g_app.getGraphicalServices().displayDensity = [this] { return m_hudScale; };
        g_app.getGraphicalServices().setDisplayDensity = [this](float scale) { m_hudScale = scale; };
    }
    void TearDown() override
    {
        g_app.getGraphicalServices().displayDensity = nullptr;
        g_app.getGraphicalServices().setDisplayDensity = nullptr;
        TTFLoader::terminate();
        VfsSession::TearDown();
    }

    // Copies a DejaVu file to the data folder under the given path.
    void installFont(const std::string& dejaVuFile, const std::string& path)
    {
        const std::string bytes = readDisk(std::filesystem::path(DejaVuDir) / dejaVuFile);
        ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core lacks " << dejaVuFile;
        writeDisk(dataDir() / path, bytes);
    }

    void setHudScale(float scale) { m_hudScale = scale; }

private:
    float m_hudScale{ 1.0f };
};
