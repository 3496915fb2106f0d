-- Widget, layout, text-edit and UI-manager names as modules call them.
-- Each case runs protected; failures collects "case: what went wrong".
failures = {}

local function check(case, got, want)
  if got ~= want then
    table.insert(failures, string.format('%s: got %s, want %s', case, tostring(got), tostring(want)))
  end
end

local function rect(r) return string.format('%d %d %d %d', r.x, r.y, r.width, r.height) end

local cases = {}

cases['icon offset'] = function()
  local w = UIWidget.create()
  w:setIconRect({ x = 1, y = 2, width = 3, height = 4 })
  w:setIconOffsetX(7)
  check('icon offset x', w:getIconOffsetX(), 7)
  check('icon rect untouched', rect(w:getIconRect()), '1 2 3 4')
end

cases['background offset y'] = function()
  local w = UIWidget.create()
  w:setBackgroundRect({ x = 0, y = 0, width = 20, height = 20 })
  w:setBackgroundOffsetY(9)
  -- Only the top edge moves: {0, 9, 19, 19} in corners.
  local r = w:getBackgroundRect()
  check('background x1 y1', r.x .. ' ' .. r.y, '0 9')
  check('background x2 y2', (r.x + r.width - 1) .. ' ' .. (r.y + r.height - 1), '19 19')
end

cases['draw order and opacity'] = function()
  local w = UIWidget.create()
  w:setImageDrawOrder(200)
  check('image draw order', WidgetProbe.imageDrawOrder(w), 4)
  w:setIconDrawOrder(3)
  check('icon draw order', WidgetProbe.iconDrawOrder(w), 3)
  -- The low byte of an out-of-range number: 260 reads as 4.
  w:setBorderDrawOrder(260)
  check('border draw order', WidgetProbe.borderDrawOrder(w), 4)
  for _, c in ipairs({ { 1.5, 1 }, { -0.5, 0 }, { 0.25, 0.25 }, { 0 / 0, 0 } }) do
    w:setOpacity(c[1])
    check('opacity ' .. c[1], w:getOpacity(), c[2])
  end
end

cases['child index and neighbours'] = function()
  local parent, other = UIWidget.create(), UIWidget.create()
  local a, b, c, stranger = UIWidget.create(), UIWidget.create(), UIWidget.create(), UIWidget.create()
  parent:addChild(a) parent:addChild(b) parent:addChild(c) other:addChild(stranger)
  check('own index', b:getChildIndex(nil), 2)
  check('child index', parent:getChildIndex(c), 3)
  check('other parent child', parent:getChildIndex(stranger), -1)
  check('first prev', a:getPrevWidget(), nil)
  check('last next', c:getNextWidget(), nil)
  check('middle next', b:getNextWidget(), c)
  check('middle prev', b:getPrevWidget(), a)
  check('no parent next', parent:getNextWidget(), nil)
  check('first child', parent:getFirstChild(), a)
  check('last child', parent:getLastChild(), c)
  local reversed = parent:getReverseChildren()
  check('reverse children', #reversed .. ' ' .. tostring(reversed[1] == c), '3 true')
  check('has children', parent:hasChildren(), true)
  -- An index from the end arrives as a wrapped unsigned number.
  parent:removeChildByIndex(-1)
  check('removed from the end', parent:getChildCount() .. ' ' .. tostring(parent:getLastChild() == b), '2 true')
  parent:destroy() other:destroy()
end

cases['visibility'] = function()
  local w = UIWidget.create()
  w:setVisible(false)
  check('hidden by visibility', w:isEffectivelyVisible(), true)
  check('hidden state', w:isHidden(), true)
  w:setVisible(true)
  w:setConditionIf(false)
  check('hidden by condition', w:isEffectivelyVisible(), false)
  check('display none', w:getDisplay(), 0)
  w:setConditionIf(true)
  check('condition back', w:getDisplay(), 2)
  check('shown again', w:isVisible(), true)
  -- A second false keeps the display saved by the first.
  w:setDisplay(4)
  w:setConditionIf(false)
  w:setConditionIf(false)
  w:setConditionIf(true)
  check('saved display kept', w:getDisplay(), 4)
end

cases['ids'] = function()
  local a, b = UIWidget.create(), UIWidget.create()
  a:setId('first')
  b:setWidgetId('first')
  check('setWidgetId', b:getId(), a:getId())
  check('one function', UIWidget.setWidgetId, UIWidget.setWidgetId)
end

cases['derived widgets'] = function()
  for _, class in ipairs({ 'UIQrCode', 'UITextEdit', 'UIParticles' }) do
    local w = _G[class].create()
    check(class .. ' class name', w:getClassName(), class)
    local missing = {}
    for name, f in pairs(UIWidget) do
      if type(f) == 'function' and name ~= 'create' and w[name] ~= f then table.insert(missing, name) end
    end
    check(class .. ' finds UIWidget names', table.concat(missing, ' '), '')
  end
end

cases['sizes as text'] = function()
  local w = UIWidget.create()
  w:resize(10, 10)
  w:setWidth('40')
  -- A number arrives in its text form.
  w:setHeight(30)
  check('width', w:getWidth(), 40)
  check('height', w:getHeight(), 30)
  check('size', w:getSize().width .. 'x' .. w:getSize().height, '40x30')
end

cases['geometry reads'] = function()
  local w = UIWidget.create()
  w:setRect({ x = 10, y = 20, width = 5, height = 4 })
  w:setMarginLeft(2)
  w:setPaddingTop(1)
  check('center', w:getCenter().x .. ' ' .. w:getCenter().y, '12 21')
  check('contains corner', w:containsPoint({ x = 14, y = 23 }), true)
  check('outside', w:containsPoint({ x = 15, y = 23 }), false)
  check('margin point', w:containsMarginPoint({ x = 8, y = 20 }), true)
  check('padding point', w:containsPaddingPoint({ x = 10, y = 20 }), false)
  check('touching rect', w:intersects({ x = 14, y = 23, width = 3, height = 3 }), true)
  check('margins', w:getMarginLeft() .. w:getMarginTop() .. w:getPaddingTop(), '201')
end

cases['updates'] = function()
  local parent = UIWidget.create()
  local layout = UIVerticalLayout.create(parent)
  layout:enableUpdates()
  layout:enableUpdates()
  check('update disabled', layout:isUpdateDisabled(), false)
  layout:disableUpdates()
  check('held', layout:isUpdateDisabled(), true)
  layout:enableUpdates()
  check('released', layout:isUpdateDisabled(), false)
  layout:setSpacing(3)
  check('box layout', layout:isUIBoxLayout(), true)
  check('vertical', layout:isUIVerticalLayout(), true)
  layout:setAlignBottom(true)
  check('align bottom', layout:isAlignBottom(), true)
  check('parent', layout:getParentWidget(), parent)
end

cases['text edit selection'] = function()
  local edit = UITextEdit.create()
  edit:selectAll()
  check('empty select all', edit:getSelectionStart() .. ' ' .. edit:getSelectionEnd(), '0 0')
  edit:setText('hello')
  edit:setSelection(2, 2)
  check('equal bounds', edit:hasSelection(), false)
  edit:selectAll()
  check('select all', edit:getSelectionEnd(), 5)
  edit:clearSelection()
  check('cleared', edit:hasSelection(), false)
  edit:destroy()
end

cases['ui manager'] = function()
  check('mouse not grabbed', g_ui.isMouseGrabbed(), false)
  check('keyboard not grabbed', g_ui.isKeyboardGrabbed(), false)
  local w = UIWidget.create()
  g_ui.getRootWidget():addChild(w)
  w:grabMouse()
  check('mouse grabbed', g_ui.isMouseGrabbed(), true)
  w:ungrabMouse()
  check('mouse released', g_ui.isMouseGrabbed(), false)
  w:destroy()
end

cases['bad input'] = function()
  local w = UIWidget.create()
  w:setId('kept')
  -- A dot call passes no widget: the default result, nothing changes.
  check('dot call', UIWidget.getId(), '')
  check('dot call number', UIWidget.getWidth(), 0)
  local ok, err = pcall(w.setIconOffsetX, w, {})
  check('wrong type fails', ok, false)
  check('cast message ' .. tostring(err), tostring(err):find("attempt to cast a 'table' lua value to 'int'", 1, true) ~= nil, true)
  ok, err = pcall(w.setLayout, w, nil)
  check('nil layout fails', ok, false)
  check('nil layout message', tostring(err):find('attempt to set a nil layout to a widget', 1, true) ~= nil, true)
  check('layout unchanged', w:getLayout(), nil)
  w:setTextOverflowLength(65537)
  check('16-bit low bits', WidgetProbe.textOverflowLength(w), 1)
  check('id unchanged', w:getId(), 'kept')
  local edit = UITextEdit.create()
  ok, err = pcall(edit.setCursorPos, edit, 'x', true)
  check('cursor cast fails', ok, false)
  check('cursor cast names int', tostring(err):find("to 'int'", 1, true) ~= nil, true)
end

for name, run in pairs(cases) do
  local ok, err = pcall(run)
  if not ok then table.insert(failures, name .. ': ' .. tostring(err)) end
end
