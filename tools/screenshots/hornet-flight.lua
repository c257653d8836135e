-- The F/A-18C for the web client's screenshots: its pilot tunes COMM 1 on the UFC, so the page
-- shows the option windows, the scratchpad and both channel windows. The element tree is that of
-- list_indication(6) (tests/data/indication/reconstructed/fa18c_UFC.reconstructed.txt).
local SEP = "-----------------------------------------\n"

local function element(name, value)
	return SEP .. name .. "\n" .. value .. "\n"
end

local function ufcPage(channel, frequency)
	local options = { { "GRCV", ":" }, { "SQCH", ":" }, { "CPHR", "" }, { "AM  ", ":" }, { "MENU", "" } }
	local page = SEP .. "UFC_MainDummy\n\nchildren are {\n" .. SEP .. "UFC_mask\n\nchildren are {\n"
	for n, option in ipairs(options) do
		page = page .. element("UFC_OptionDisplay" .. n, option[1]) .. element("UFC_OptionCueing" .. n, option[2])
	end
	return page
		.. element("UFC_ScratchPadString1Display", string.format("%2d", channel))
		.. element("UFC_ScratchPadString2Display", "_")
		.. element("UFC_ScratchPadNumberDisplay", frequency)
		.. element("UFC_Comm1Display", string.format("%2d", channel))
		.. element("UFC_Comm2Display", " 8")
		.. "}\n}\n"
end

local channels = { { 1, "305.000" }, { 2, "251.000" }, { 3, "270.500" }, { 4, "257.000" } }
for step = 0, 1200 do
	local c = channels[step % #channels + 1]
	at(step * 3, function(s)
		s.aircraft = "FA-18C_hornet"
		s.indications[6] = ufcPage(c[1], c[2])
	end)
end
