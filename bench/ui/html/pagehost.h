#pragma once

#include "app/core/eventdispatcher.h"
#include "resources/resourcemanager.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/html/htmlmanager.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

// A page of module "bench" in a temporary folder of its own and the
// subsystems that load it, from set-up to the end of one benchmark. Widgets
// come from the constructor seam.
struct PageHost
{
    explicit PageHost(const std::string& page)
    {
        std::string made = (std::filesystem::temp_directory_path() / "qen-page-bench-XXXXXX").string();
        if (!::mkdtemp(made.data()))
            return;
        folder = made;
        std::filesystem::create_directories(folder + "/modules/bench");
        std::ofstream(folder + "/modules/bench/page.html") << page;
        g_resources.init("bench");
        g_resources.addSearchPath(folder, true);
        g_dispatcher.init();
        g_lua.init();
        script::registerUiApi();
        g_ui.init();
        g_ui.getRootWidget()->setRect(Rect(0, 0, 1024, 768));
        g_ui.setWidgetConstructor([](const std::string&) { return std::make_shared<UIWidget>(); });
    }
    ~PageHost()
    {
        if (folder.empty())
            return;
        g_html.clear();
        g_ui.setWidgetConstructor({});
        g_ui.terminate();
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(folder);
    }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Every dispatcher event until the HTML queue is empty.
    static void settle()
    {
        while (!g_htmlTasks.empty() || g_htmlTasksPosted)
            g_dispatcher.poll();
    }

    // Empty when no temporary folder could be made: nothing was set up.
    std::string folder;
};
