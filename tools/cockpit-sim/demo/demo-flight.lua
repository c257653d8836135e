-- The demo's flight: an F-16C whose pilot works the UHF radio. Every few seconds the COM 1
-- page shows another preset, so a client sees the page change; cockpit arguments move too.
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

for step = 0, 2400 do
	local n = step % #presets + 1
	at(step * 3, function(s)
		s.indications[6] = com1Page(presets[n], n)
		-- A few cockpit arguments of the F-16C value set, moving with the pages.
		s.args[186] = (n % 2)
		s.args[189] = n % 2
		s.args[190] = n / #presets
	end)
end
