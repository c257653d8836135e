#!/usr/bin/env lua5.1
-- cockpit-sim: a stand-in for the simulator's Lua export environment, so that the export script
-- and the whole relay can run without the simulator. Run with lua5.1 and LuaSocket.
-- See --help.

local socket = require("socket")

local usage = [[
Usage: lua5.1 cockpit-sim.lua --saved-games DIR [options]

Loads DIR/Scripts/Export.lua the way the simulator does (lfs.writedir() is DIR with a trailing
separator, Windows back-slashes in paths work, require('lfs') works), calls LuaExportStart, then
steps frames in model time, calling LuaExportBeforeNextFrame and LuaExportAfterNextFrame each
frame, and LuaExportStop at the end. Errors raised by a callback are printed and the run goes on,
as in the simulator.

The export environment offered: lfs.writedir, LoGetPlayerPlaneId, LoGetObjectById (Name),
LoGetModelTime, GetDevice(id) with get_argument_value(n) and performClickableAction(cmd, value),
list_indication(n), and the real LuaSocket.

Options:
  --saved-games DIR      the Saved Games folder to fly (required)
  --aircraft NAME        object name of the player's aircraft, e.g. A-10C, F-16C_50,
                         FA-18C_hornet; empty (the default) means no player object
  --arg N=VALUE          value of cockpit argument N on device 0 (repeatable; default 0)
  --indication N=FILE    list_indication(N) answers the bytes of FILE, e.g. a captured dump
                         (repeatable; default: empty text)
  --devices LIST         comma-separated simulator device ids that exist (default 0-99)
  --rate HZ              frames per model second (default 60)
  --duration SECONDS     model seconds to fly (default: until stopped)
  --realtime             pace frames in real time (default: as fast as possible)
  --scenario FILE        a Lua file that changes the cockpit over time: it may call
                           at(t, function(sim) ... end)
                         where sim.aircraft, sim.args[n], sim.indications[n] (text),
                         sim.devices[id] (true/false) and sim.load(path) (file bytes)
                         can be read and set; each function runs once, on the first frame
                         whose model time is t or later
  --record FILE          append one line per clickable action received:
                           <model time> <device id> <command id> <value>
  --control PORT         lock-step mode for tests: bind 127.0.0.1:PORT (0: any free port,
                         printed as "CONTROL <port>" on standard output) and run frames only
                         when told. Each datagram is one command, answered to its sender:
                           step N              run N frames; answer "ok <model time>"
                           aircraft [NAME]     set (or clear) the player's aircraft
                           arg N VALUE         set a cockpit argument
                           indication N [FILE] answer list_indication(N) from FILE (or empty)
                           devices ID...       the simulator device ids that exist
                           clicks              answer "clicks" and one line per action
                           stats               answer the export socket's use: receive calls,
                                               receives made while it could wait, timeouts set
                           stop                call LuaExportStop and exit
  --window PROGRAM       open the simulator's window with PROGRAM (vantrel-sim-window; default:
                         $VANTREL_SIM_WINDOW when set, else no window); it draws the exported
                         displays as moving test pictures and closes when cockpit-sim ends
  --monitor-setup FILE   the monitor-setup script the window takes its viewports from, as the
                         simulator does (LEFT_MFCD is display 1, RIGHT_MFCD display 2)
  --help                 this text
]]

local sim = {
	dir = nil,
	aircraft = "",
	args = {},
	indications = {},
	devices = {},
	rate = 60,
	duration = nil,
	realtime = false,
	scenario = nil,
	record = nil,
	control = nil,
	time = 0,
	frame = 0,
	clicks = {},
	events = {},
	stats = { receives = 0, waiting_receives = 0, timeouts = {} },
}

for id = 0, 99 do
	sim.devices[id] = true
end

local function fail(message)
	io.stderr:write("cockpit-sim: " .. message .. "\n")
	os.exit(2)
end

local function windowsPath(path)
	return (string.gsub(path, "\\", "/"))
end

function sim.load(path)
	local f, err = io.open(windowsPath(path), "rb")
	if not f then
		fail("cannot read " .. tostring(path) .. ": " .. tostring(err))
	end
	local bytes = f:read("*a")
	f:close()
	return bytes
end

local function parseDevices(list)
	sim.devices = {}
	for id in string.gmatch(list, "[^,%s]+") do
		local n = tonumber(id)
		if n == nil then
			fail("bad device id " .. id)
		end
		sim.devices[n] = true
	end
end

-- Command line ---------------------------------------------------------------------------------

local i = 1
local function value()
	i = i + 1
	if arg[i] == nil then
		fail("option " .. arg[i - 1] .. " needs a value")
	end
	return arg[i]
end

while arg[i] do
	local a = arg[i]
	if a == "--help" or a == "-h" then
		io.stdout:write(usage)
		os.exit(0)
	elseif a == "--saved-games" then
		sim.dir = value()
	elseif a == "--aircraft" then
		sim.aircraft = value()
	elseif a == "--arg" then
		local n, v = string.match(value(), "^(%d+)=(.+)$")
		if not n or not tonumber(v) then
			fail("--arg wants N=VALUE")
		end
		sim.args[tonumber(n)] = tonumber(v)
	elseif a == "--indication" then
		local n, path = string.match(value(), "^(%d+)=(.+)$")
		if not n then
			fail("--indication wants N=FILE")
		end
		sim.indications[tonumber(n)] = sim.load(path)
	elseif a == "--devices" then
		parseDevices(value())
	elseif a == "--rate" then
		sim.rate = tonumber(value())
		if not sim.rate or sim.rate <= 0 then
			fail("--rate wants a positive number")
		end
	elseif a == "--duration" then
		sim.duration = tonumber(value())
		if not sim.duration then
			fail("--duration wants a number")
		end
	elseif a == "--realtime" then
		sim.realtime = true
	elseif a == "--scenario" then
		sim.scenario = value()
	elseif a == "--record" then
		sim.record = value()
	elseif a == "--window" then
		sim.window = value()
	elseif a == "--monitor-setup" then
		sim.monitorSetup = value()
	elseif a == "--control" then
		sim.control = tonumber(value())
		if not sim.control then
			fail("--control wants a port number")
		end
	else
		fail("unknown option " .. a .. " (see --help)")
	end
	i = i + 1
end

if not sim.dir then
	fail("--saved-games DIR is required (see --help)")
end
if not string.match(sim.dir, "[/\\]$") then
	sim.dir = sim.dir .. "/"
end

-- The export environment -------------------------------------------------------------------------

local recordFile = nil
if sim.record then
	recordFile = io.open(sim.record, "a")
	if not recordFile then
		fail("cannot write " .. sim.record)
	end
end

lfs = {
	writedir = function()
		return sim.dir
	end,
}
package.loaded["lfs"] = lfs

-- The simulator runs on Windows: back-slashes separate folders in the paths scripts build.
local realDofile, realLoadfile, realOpen = dofile, loadfile, io.open
function dofile(path)
	return realDofile(path and windowsPath(path))
end
function loadfile(path)
	return realLoadfile(path and windowsPath(path))
end
io.open = function(path, mode)
	return realOpen(windowsPath(path), mode)
end

local playerId = 16777472

function LoGetPlayerPlaneId()
	if sim.aircraft == nil or sim.aircraft == "" then
		return nil
	end
	return playerId
end

function LoGetObjectById(id)
	if id ~= playerId or sim.aircraft == nil or sim.aircraft == "" then
		return nil
	end
	return { Name = sim.aircraft, Type = { level1 = 1 } }
end

function LoGetModelTime()
	return sim.time
end

local function click(deviceId, command, value)
	local line = string.format("%.3f %s %s %s", sim.time, tostring(deviceId), tostring(command), tostring(value))
	sim.clicks[#sim.clicks + 1] = line
	if recordFile then
		recordFile:write(line .. "\n")
		recordFile:flush()
	end
end

function GetDevice(id)
	if not sim.devices[id] then
		return nil
	end
	return {
		get_argument_value = function(self, n)
			return sim.args[n] or 0
		end,
		performClickableAction = function(self, command, value)
			click(id, command, value)
		end,
	}
end

function list_indication(n)
	return sim.indications[n] or ""
end

-- The export socket is the real LuaSocket one; how the script uses it is counted, so that a test
-- can tell whether a frame could ever wait on it.
local realUdp = socket.udp
socket.udp = function()
	local real, err = realUdp()
	if not real then
		return nil, err
	end
	local timeout = nil
	local proxy = {}
	local methods = {
		settimeout = function(self, t, mode)
			timeout = t
			sim.stats.timeouts[#sim.stats.timeouts + 1] = tostring(t)
			return real:settimeout(t, mode)
		end,
		receive = function(self, size)
			sim.stats.receives = sim.stats.receives + 1
			if timeout == nil or timeout < 0 or timeout > 0 then
				sim.stats.waiting_receives = sim.stats.waiting_receives + 1
			end
			return real:receive(size)
		end,
	}
	return setmetatable(proxy, {
		__index = function(_, key)
			if methods[key] then
				return methods[key]
			end
			local v = real[key]
			if type(v) == "function" then
				return function(self, ...)
					return v(real, ...)
				end
			end
			return v
		end,
	})
end

-- Running ----------------------------------------------------------------------------------------

local function call(name)
	local f = _G[name]
	if type(f) ~= "function" then
		return
	end
	local ok, err = pcall(f)
	if not ok then
		io.stderr:write("cockpit-sim: error in " .. name .. ": " .. tostring(err) .. "\n")
	end
end

if sim.scenario then
	local env = setmetatable({
		at = function(t, fn)
			sim.events[#sim.events + 1] = { t = t, fn = fn, seq = #sim.events }
		end,
		sim = sim,
	}, { __index = _G })
	local chunk, err = realLoadfile(sim.scenario)
	if not chunk then
		fail("scenario: " .. tostring(err))
	end
	setfenv(chunk, env)
	chunk()
	table.sort(sim.events, function(a, b)
		if a.t == b.t then
			return a.seq < b.seq
		end
		return a.t < b.t
	end)
end

local function runEvents()
	while sim.events[1] and sim.events[1].t <= sim.time + 1e-9 do
		local event = table.remove(sim.events, 1)
		local ok, err = pcall(event.fn, sim)
		if not ok then
			io.stderr:write("cockpit-sim: scenario error: " .. tostring(err) .. "\n")
		end
	end
end

local function frame()
	sim.frame = sim.frame + 1
	sim.time = sim.frame / sim.rate
	runEvents()
	call("LuaExportBeforeNextFrame")
	call("LuaExportAfterNextFrame")
end

-- The simulator's window -------------------------------------------------------------------------

local function shellQuote(text)
	return "'" .. string.gsub(text, "'", "'\\''") .. "'"
end

-- The viewports of a monitor-setup script: it is Lua, run in an environment of its own.
local function readMonitorSetup(path)
	local chunk = path and realLoadfile(path)
	if not chunk then
		return {}
	end
	local env = {}
	setfenv(chunk, env)
	if not pcall(chunk) then
		return {}
	end
	return env
end

local function viewportOf(setup, name)
	local v = setup[name]
	if type(v) ~= "table" then
		return nil
	end
	local x, y, w, h = tonumber(v.x), tonumber(v.y), tonumber(v.width), tonumber(v.height)
	if not (x and y and w and h) or w <= 0 or h <= 0 then
		return nil
	end
	return { x = math.floor(x), y = math.floor(y), w = math.floor(w), h = math.floor(h) }
end

local function openWindow()
	local program = sim.window or os.getenv("VANTREL_SIM_WINDOW")
	if not program or program == "" then
		return
	end
	local setup = readMonitorSetup(sim.monitorSetup)
	local views = { viewportOf(setup, "LEFT_MFCD"), viewportOf(setup, "RIGHT_MFCD") }
	local width, height = 1280, 720
	local center = type(setup.Viewports) == "table" and setup.Viewports.Center
	if type(center) == "table" and tonumber(center.width) and tonumber(center.height) then
		width = math.max(1, math.floor(tonumber(center.x) + tonumber(center.width)))
		height = math.max(1, math.floor(tonumber(center.y) + tonumber(center.height)))
	end
	local command = shellQuote(program) .. " --stdin-lifeline"
	for n = 1, 2 do
		local v = views[n]
		if v then
			width = math.max(width, v.x + v.w)
			height = math.max(height, v.y + v.h)
			command = command .. string.format(" --mfcd%d %d,%d,%d,%d", n, v.x, v.y, v.w, v.h)
		end
	end
	command = command .. string.format(" --size %dx%d", width, height)
	-- The window lives while this pipe is open: it ends when cockpit-sim ends, however it ends.
	sim.windowPipe = io.popen(command .. " >/dev/null", "w")
	if not sim.windowPipe then
		io.stderr:write("cockpit-sim: cannot start the window: " .. program .. "\n")
	end
end

openWindow()

local exportLua = sim.dir .. "Scripts/Export.lua"
local ok, err = pcall(dofile, exportLua)
if not ok then
	io.stderr:write("cockpit-sim: Export.lua: " .. tostring(err) .. "\n")
end
runEvents()
call("LuaExportStart")

local function stop()
	call("LuaExportStop")
	if recordFile then
		recordFile:close()
	end
	if sim.windowPipe then
		sim.windowPipe:close()
	end
	os.exit(0)
end

if sim.control then
	local control = realUdp()
	assert(control:setsockname("127.0.0.1", sim.control))
	control:settimeout(nil)
	local _, port = control:getsockname()
	io.stdout:write("CONTROL " .. port .. "\n")
	io.stdout:flush()
	while true do
		local text, from, fromPort = control:receivefrom()
		if text then
			local words = {}
			for w in string.gmatch(text, "%S+") do
				words[#words + 1] = w
			end
			local command = words[1]
			local answer = "ok"
			if command == "step" then
				for _ = 1, tonumber(words[2]) or 1 do
					frame()
				end
				answer = string.format("ok %.3f", sim.time)
			elseif command == "aircraft" then
				sim.aircraft = words[2] or ""
			elseif command == "arg" and tonumber(words[2]) and tonumber(words[3]) then
				sim.args[tonumber(words[2])] = tonumber(words[3])
			elseif command == "indication" and tonumber(words[2]) then
				local path = string.match(text, "^%s*%S+%s+%S+%s+(.-)%s*$")
				if path and path ~= "" then
					local f = realOpen(path, "rb")
					if f then
						sim.indications[tonumber(words[2])] = f:read("*a")
						f:close()
					else
						answer = "error cannot read " .. path
					end
				else
					sim.indications[tonumber(words[2])] = nil
				end
			elseif command == "devices" then
				sim.devices = {}
				for k = 2, #words do
					if tonumber(words[k]) then
						sim.devices[tonumber(words[k])] = true
					end
				end
			elseif command == "clicks" then
				answer = "clicks"
				for _, line in ipairs(sim.clicks) do
					answer = answer .. "\n" .. line
				end
			elseif command == "stats" then
				answer = string.format("stats receives=%d waiting=%d timeouts=%s", sim.stats.receives,
					sim.stats.waiting_receives, table.concat(sim.stats.timeouts, ","))
			elseif command == "stop" then
				control:sendto("ok", from, fromPort)
				stop()
			else
				answer = "error unknown command"
			end
			control:sendto(answer, from, fromPort)
		end
	end
end

local started = socket.gettime()
while sim.duration == nil or sim.time + 1e-9 < sim.duration do
	frame()
	if sim.realtime then
		local due = started + sim.time
		local wait = due - socket.gettime()
		if wait > 0 then
			socket.sleep(wait)
		end
	end
end
stop()
