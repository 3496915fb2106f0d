local title = g_app.getName() .. " sample"
g_window.setTitle(title)
g_logger.info("sample: window title '" .. title .. "'")
