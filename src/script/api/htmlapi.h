#pragma once

namespace script {

// The script table g_html and the HTML operations of widgets.
void registerHtmlApi();

}
