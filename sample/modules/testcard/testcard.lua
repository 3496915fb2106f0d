-- The test card, built from widgets over the whole window: a background,
-- seven colour bars, a framed lower half with the card picture, and a
-- nine-slice panel with an icon and texts in two TrueType fonts, rebuilt
-- whenever the window changes size.
-- With QEN_SCREENSHOT set, the window is saved under that name once frames
-- have been drawn, and the client leaves after the next report.
local Bars = { "#ffffffff", "#ffff00ff", "#00ffffff", "#00ff00ff", "#ff00ffff", "#ff0000ff", "#0000ffff" }
local PictureSide = 16 -- card.png
local PictureScale = 4

local function addPart(card, x, y, width, height, keys)
  local text = "UIWidget\n  phantom: true\n  rect: " .. x .. " " .. y .. " " .. width .. " " .. height .. "\n"
  for _, key in ipairs(keys) do
    text = text .. "  " .. key .. "\n"
  end
  g_ui.loadUIFromString(text, card)
end

local function layout(card, width, height)
  card:destroyChildren()
  if width <= 0 or height <= 0 then
    return
  end
  local barWidth = math.floor(width / #Bars)
  for i, color in ipairs(Bars) do
    addPart(card, (i - 1) * barWidth, 0, barWidth, math.floor(height / 2), { "background-color: " .. color })
  end
  addPart(card, 8, math.floor(height / 2) + 8, width - 16, math.floor(height / 2) - 16,
    { "border-width: 2", "border-color: #ffffffff" })
  local side = PictureSide * PictureScale
  addPart(card, math.floor((width - side) / 2), math.floor(height * 3 / 4) - PictureSide * 2, side, side,
    { "image-source: /modules/testcard/card.png" })

  local panelWidth, panelHeight = 236, 72
  local panelX, panelY = 24, math.floor(height / 2) + 24
  addPart(card, panelX, panelY, panelWidth, panelHeight,
    { "image-source: /modules/testcard/panel.png", "image-border: 6",
      "icon: /modules/testcard/card.png", "icon-size: 32 32", "icon-offset: 12 22", "icon-align: left" })
  addPart(card, panelX + 56, panelY + 10, panelWidth - 68, 28,
    { "text: Quennith sample", "ttf-font: /DejaVuSans.ttf", "ttf-font-size: 18", "color: #ffffffff",
      "text-align: left" })
  addPart(card, panelX + 56, panelY + 40, panelWidth - 68, 20,
    { "text: widgets, images and text", "ttf-font: /DejaVuSerif.ttf", "ttf-font-size: 12",
      "color: #c8d0ffff", "text-align: left" })
end

local card = g_ui.loadUIFromString("UIWidget\n  id: testcard\n  phantom: true\n  background-color: #202030ff\n",
  g_ui.getRootWidget())
if card then
  card.onGeometryChange = function(self, rect) layout(self, rect.width, rect.height) end
  card:fill("parent")
end

local shot = os.getenv("QEN_SCREENSHOT")
if shot and shot ~= "" then
  local reports = 0
  g_app.onFps = function()
    reports = reports + 1
    if reports == 2 then
      g_app.doScreenshot(shot)
    elseif reports >= 3 then
      g_app.exit()
    end
  end
end
