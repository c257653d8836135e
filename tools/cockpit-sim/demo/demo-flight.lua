-- The demo's flight: an F-16C whose pilot works the UHF radio, then an A-10C whose pilot steps
-- through the waypoints on the CDU, and again, in rounds of two minutes. Every few seconds the
-- page shows another preset or waypoint, so a client sees the page change; cockpit arguments
-- move too.
local SEP = "-----------------------------------------\n"

local function element(name, value)
	return SEP .. name .. "\n" .. value .. "\n"
end

local function wrapped(name, value)
	return SEP .. name .. "_placeholder\n\nchildren are {\n" .. SEP .. name .. "\n" .. value .. "\n}\n"
end

local function com1Page(frequency, preset)
	return element("COM 1 Mode", "UHF")
		.. element("Receiver Mode", "BOTH")
		.. element("Active Frequency or Channel", frequency)
		.. wrapped("Scratchpad", frequency)
		.. element("Asterisks on Scratchpad_lhs", "*")
		.. element("Asterisks on Scratchpad_rhs", "*")
		.. element("Preset Label", "PRE     a")
		.. wrapped("Preset Number", string.format("%2d", preset))
		.. wrapped("Preset Frequency", frequency)
		.. element("TOD Label", "TOD")
		.. wrapped("Bandwidth", "NB")
end

local presets = { "305.00", "251.00", "270.50", "311.75", "243.00" }

-- One CDU page as list_indication(3) gives it: the corner block, then the page's elements.
local function cduWaypointPage(number, ident, name)
	return SEP .. "LowerLeftCornerCDU\n\nchildren are {\n"
		.. element("PageNameWPINFO", "WPINFO")
		.. element("WAYPTNumber1", tostring(number))
		.. element("WAYPTIdent1", ident)
		.. element("WAYPOINT", name)
		.. element("STEER_PT", "STEER PT")
		.. "}\n"
end

local waypoints = {
	{ "KOBUL", "KOBULETI" }, { "SENAK", "SENAKI" }, { "KUTAI", "KUTAISI" }, { "BATUM", "BATUMI" },
}

local kRound = 120 -- seconds: the first half F-16C, the second half A-10C
for step = 0, 2400 do
	local t = step * 3
	local inA10 = (t % kRound) >= kRound / 2
	local n = step % #presets + 1
	at(t, function(s)
		if inA10 then
			local w = waypoints[step % #waypoints + 1]
			s.aircraft = "A-10C"
			s.indications[6] = nil
			s.indications[3] = cduWaypointPage(step % #waypoints + 1, w[1], w[2])
		else
			s.aircraft = "F-16C_50"
			s.indications[3] = nil
			s.indications[6] = com1Page(presets[n], n)
		end
		-- A few cockpit arguments, moving with the pages.
		s.args[186] = (n % 2)
		s.args[189] = n % 2
		s.args[190] = n / #presets
	end)
end
