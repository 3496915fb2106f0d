#pragma once

#include "luatest.h"

#include "app/core/crypt.h"
#include "app/platform/platform.h"
#include "resources/qennative.h"
#include "resources/resourcemanager.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/framework/moduleapi.h"
#include "script/modules/modulemanager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// A loose release in a fresh temporary folder: "work" holds init.lua,
// modules.lock and the modules folder, which is on the search path as the
// start-up script puts it there. Scripts note what they do with note(text);
// notes() gives the notes joined by blanks.
class ModuleTest : public LuaTest
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-modules-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_previousDir = std::filesystem::current_path();
        std::filesystem::create_directories(modulesDir());
        writeDisk(workDir() / "init.lua", "");
        std::filesystem::current_path(workDir());

        g_resources.init("test");
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.addSearchPath(modulesDir().string(), true));
        g_qen.resetModuleLock();

        LuaTest::SetUp();
        script::registerModuleApi();
        script::registerQenApi();
        run("events = {}\n"
            "function note(text) events[#events + 1] = text end");
    }

    void TearDown() override
    {
        g_modules.clear();
        g_qen.resetModuleLock();
        g_platform.setDevice({});
        LuaTest::TearDown();
        g_resources.terminate();
        std::filesystem::current_path(m_previousDir);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path workDir() const { return m_root / "work"; }
    std::filesystem::path modulesDir() const { return m_root / "work" / "modules"; }

    static void writeDisk(const std::filesystem::path& path, const std::string& content)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    // modules/<folder>/<file> below the work directory.
    void writeModuleFile(const std::string& relative, const std::string& content)
    {
        writeDisk(modulesDir() / relative, content);
    }

    // A module folder named like the module with its descriptor; the body
    // lines follow "name".
    void writeModule(const std::string& name, const std::string& body = {})
    {
        writeModuleFile(name + "/" + name + ".kvmod", "Module\n  name: " + name + "\n" + body);
    }

    // Lists every descriptor under modules/ with its digest, as the release
    // build does.
    std::string lockText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(modulesDir())) {
            if (!entry.is_regular_file() || entry.path().extension() != ".kvmod")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            text += Crypt::sha256(content) + "  " +
                    std::filesystem::relative(entry.path(), workDir()).generic_string() + "\n";
        }
        return text;
    }

    void writeLock(const std::string& text) { writeDisk(workDir() / "modules.lock", text); }
    void writeLock() { writeLock(lockText()); }

    ModulePtr discover(const std::string& name)
    {
        return g_modules.discoverModule("/" + name + "/" + name + ".kvmod");
    }

    std::string notes()
    {
        return runString("local out = {}\n"
                         "for _, text in ipairs(events) do out[#out + 1] = tostring(text) end\n"
                         "return table.concat(out, ' ')");
    }

    void clearNotes() { run("events = {}"); }

    static std::string names(const std::deque<ModulePtr>& modules)
    {
        std::string out;
        for (const auto& module : modules)
            out += (out.empty() ? "" : " ") + module->getName();
        return out;
    }

    static bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_previousDir;
};
