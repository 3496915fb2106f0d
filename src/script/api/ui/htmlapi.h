#pragma once

namespace script {

// The script table g_html.
void registerHtmlManagerApi();
// The HTML operations of widgets: needs the widget class made.
void registerHtmlApi();

}
