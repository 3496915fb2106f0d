-- The sample's main window, from main.kvui: a button with hover and pressed
-- styles, a disabled one, a check box, three text fields, a scrolling list of
-- clickable coloured text, an HTML page, a particle effect and a connection
-- panel (connection.lua). Keys: F2 brings the test card to the front or
-- back, F5 logs what the window holds, F12 saves a screenshot.
local KeyF2 = 129
local KeyF5 = 132
local KeyF12 = 140
local WheelUp = 1
local ListRowHeight = 18

local function say(text)
  g_logger.info("sample: " .. text)
end

SampleMain = {}

local function rectText(rect)
  return rect.x .. " " .. rect.y .. " " .. rect.width .. " " .. rect.height
end

local window = g_ui.displayUI("/modules/sample_main/main.kvui")
if not window then
  g_logger.error("sample: the main window did not load")
  return
end
SampleMain.window = window

local status = window:getChildById("statusLabel")
local function setStatus(text)
  status:setText(text)
end
SampleMain.setStatus = setStatus

-- Buttons and the check box.
local presses = 0
local button = window:getChildById("pressButton")
button.onHoverChange = function(self, hovered)
  say("button hovered " .. tostring(hovered))
end
button.onClick = function(self)
  presses = presses + 1
  setStatus("Button pressed " .. presses .. (presses == 1 and " time" or " times"))
  say("button pressed " .. presses)
  return true
end

local checked = false
local option = window:getChildById("optionBox")
option.onClick = function(self)
  checked = not checked
  self:setChecked(checked)
  return true
end
option.onCheckChange = function(self, value)
  setStatus(value and "Option on" or "Option off")
  say("option checked " .. tostring(value))
end

-- Text fields: the script reads back what was typed.
local function quoted(text)
  return "'" .. text:gsub("\n", "\\n") .. "'"
end
local nameField = window:getChildById("nameField")
local passwordField = window:getChildById("passwordField")
local notesEdit = window:getChildById("notesEdit")
nameField.onTextChange = function(self, text)
  setStatus(text == "" and "Ready" or ("Hello, " .. text))
end
passwordField.onTextChange = function(self, text)
  setStatus("Password of " .. #text .. " characters")
end

-- The list: rows of coloured text with clickable spans, scrolled by the wheel.
local Rows = {
  { "Red", "#ff6060" }, { "Orange", "#ffa040" }, { "Yellow", "#f0e040" }, { "Green", "#60e070" },
  { "Cyan", "#50e0e0" }, { "Blue", "#6090ff" }, { "Violet", "#c070ff" }, { "Pink", "#ff80c0" },
  { "White", "#ffffff" }, { "Gray", "#a0a0a8" },
}
local listBox = window:getChildById("listBox")
local content = listBox:getChildById("listContent")
local scroll = 0
local function placeList()
for _, label in ipairs(content:getChildren()) do
  label.onTextClick = function(self, text)
    setStatus("Clicked " .. text)
    say("clicked span '" .. text .. "'")
  end
end
  local box = listBox:getPaddingRect()
  local height = #Rows * ListRowHeight + 4
  local most = math.max(0, height - box.height)
  scroll = math.max(0, math.min(scroll, most))
  content:setRect({ x = box.x, y = box.y - scroll, width = box.width, height = height })
  for i, row in ipairs(content:getChildren()) do
    row:setRect({ x = box.x + 6, y = box.y - scroll + 2 + (i - 1) * ListRowHeight, width = box.width - 12,
      height = ListRowHeight })
  end
end
for i, row in ipairs(Rows) do
  local label = g_ui.loadUIFromString("SampleText\n  phantom: false\n  events: text-click\n  text-align: topLeft\n  color: #c0c8e0ff\n", content)
  label:setId("row" .. i)
  label:setColoredText(i .. ". {[text-event]" .. row[1] .. "[/text-event], " .. row[2] .. "} is a colour", false)
end
listBox.onGeometryChange = function() placeList() end
listBox.onMouseWheel = function(self, pos, direction)
  scroll = scroll + (direction == WheelUp and -ListRowHeight or ListRowHeight)
  placeList()
  say("list scrolled to " .. scroll)
  return true
end
placeList()

-- The HTML page with its own CSS.
local htmlHost = window:getChildById("htmlHost")
local page = g_html.load("sample_main", "page.html", htmlHost)
if page == 0 then
  g_logger.error("sample: the HTML page did not load")
end
local HtmlIds = { "flexRow", "flexA", "flexB", "flexC", "infoTable", "keyCell", "valueCell", "page", "badge" }

-- Sparks.
if g_particles.importParticle("/modules/sample_main/sparks") then
  window:getChildById("sparks"):addEffect("sample-sparks")
else
  g_logger.error("sample: no particle effects")
end

-- Keys.
local testcardInFront = false
local shots = 0
local function report()
  say("name field reads " .. quoted(nameField:getText()))
  say("password field holds " .. #passwordField:getText() .. " characters, shown as " ..
    quoted(passwordField:getDisplayedText()))
  say("notes read " .. quoted(notesEdit:getText()))
  say("button rect " .. rectText(button:getPaddingRect()))
  say("option rect " .. rectText(option:getPaddingRect()))
  say("row1 rect " .. rectText(content:getChildById("row1"):getPaddingRect()))
  local root = page ~= 0 and g_html.getRootWidget(page)
  for _, id in ipairs(HtmlIds) do
    local widget = root and (root:getId() == id and root or root:querySelector("#" .. id))
    if widget then
      say("html #" .. id .. " rect " .. rectText(widget:getPaddingRect()))
    end
  end
  if SampleMain.reportConnection then SampleMain.reportConnection() end
  say("frames per second " .. g_app.getFps() .. ", limit " .. g_app.getMaxFps())
end

g_ui.getRootWidget().onKeyDown = function(self, keyCode)
  if keyCode == KeyF2 then
    testcardInFront = not testcardInFront
    local card = g_ui.getRootWidget():getChildById("testcard")
    if card then
      if testcardInFront then card:raise() else window:raise() end
    end
    return true
  elseif keyCode == KeyF5 then
    report()
    return true
  elseif keyCode == KeyF12 then
    shots = shots + 1
    local file = "sample-screenshot-" .. shots .. ".png"
    g_app.doScreenshot(file)
    setStatus("Screenshot " .. file)
    say("screenshot " .. file)
    return true
  end
  return false
end
