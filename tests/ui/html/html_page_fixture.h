#pragma once

#include "../widgettest.h"

#include "script/api/ui/htmlapi.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlmanager.h"

#include <string>

// Pages of module "m" on a real script state whose "UIHTML" class records
// every hook call as one line "<hook> <widget id>|<arguments>" in `calls`.
class HtmlPageTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        script::registerHtmlManagerApi();
        script::registerHtmlApi();
        run(R"lua(
calls = {}
function record(name, widget, ...)
  local parts = { name .. ' ' .. widget:getId() }
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'table' then
      local keys = {}
      for k in pairs(v) do keys[#keys + 1] = k end
      table.sort(keys)
      local items = {}
      for _, k in ipairs(keys) do items[#items + 1] = k .. '=' .. tostring(v[k]) end
      v = '{' .. table.concat(items, ',') .. '}'
    end
    parts[#parts + 1] = tostring(v)
  end
  calls[#calls + 1] = table.concat(parts, '|')
end
function hooked(w)
  w.__scriptHtml = function(self, ...) record('script', self, ...) end
  w.__childFor = function(self, ...) record('for', self, ...) end
  w.addOptionFromHtml = function(self, ...) record('option', self, ...) end
  w.__applyOrBindHtmlAttribute = function(self, name, value, inheritable)
    record('attr', self, name, value, inheritable)
  end
  w.__onHtmlProcessFinished = function(self, ...) record('finished', self, ...) end
  w.onCreateByHTML = function(self, tag, attributes, module) record('created', self, tag, attributes, module) end
  return w
end
UIHTML = { create = function() return hooked(UIWidget.create()) end }
groups = 0
UIRadioGroup = { create = function()
  groups = groups + 1
  local g = UIWidget.create()
  g:setId('group' .. groups)
  g.addWidget = function(self, w) record('join', self, w:getId()) end
  return g
end }
)lua");
        writeFile("/styles/html.kvui", "TextEdit < UIHTML\n"
                                       "QtCheckBox < UIHTML\n"
                                       "QtComboBox < UIHTML\n"
                                       "CheckBox < UIHTML\n"
                                       "HorizontalSeparator < UIHTML\n"
                                       "MultilineTextEdit < UIHTML\n"
                                       "Heading < UIHTML\n"
                                       "  opacity: 0.5\n");
        ASSERT_TRUE(g_ui.importStyle("/styles/html.kvui"));
    }

    void TearDown() override
    {
        g_html.clear();
        css::globalStyleSheets.clear();
        WidgetTest::TearDown();
    }

    uint32_t loadPage(const std::string& markup, const std::string& file = "page.html")
    {
        writeFile("/modules/m/" + file, markup);
        return g_html.load("m", file, nullptr);
    }

    // The recorded hook calls joined by " ; ", then forgotten.
    std::string takeCalls(const std::string& only = {})
    {
        const std::string text = runString("local out = {}\n"
                                           "for _, c in ipairs(calls) do\n"
                                           "  if '" + only + "' == '' or c:sub(1, #'" + only + "') == '" + only + "' then\n"
                                           "    out[#out + 1] = c end end\n"
                                           "calls = {}\n"
                                           "return table.concat(out, ' ; ')");
        return text;
    }

    static UIWidgetPtr byId(const std::string& id) { return g_ui.getRootWidget()->recursiveGetChildById(id); }
};
