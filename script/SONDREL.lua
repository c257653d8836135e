-- version:2612A
-- Vantrel export script. Loaded by the simulator through the hook line in Export.lua; sends the
-- cockpit data the program asked for to its UDP server and carries out the program's commands.
-- The first line and the dviPort line below are read and rewritten by the program: keep them.
--
-- The simulator runs every export tool of Export.lua in one Lua state. So that no other tool can
-- redirect, stop or take over this one, everything the script owns is local, and the only
-- globals it sets are the export callbacks it uses, each chaining to the one it found. Its own
-- faults are caught and logged, so the tools chained with it keep running, and theirs never
-- stop it.

local dviHost = "127.0.0.1"
local dviPort
dviPort = 9100

local tag = "dcsworld"
local version_major = "2"
local version_minor = "0"

local FromSimulator = 1
local dtypeIndication = 2
local dtypeValues = 4
local dtypeHeartbeat = 8

-- Commands are taken as they come, but a flood must never stall the simulator's frame.
local kCommandsPerFrame = 32
local kHeldInputs = 256

-- Object names of the player's aircraft. Variants whose cockpit exports are those of the first
-- version (same displays, same argument numbers) share its code.
local planeCodes = {
	["FA-18C_hornet"] = 1,
	["A-10C"] = 2,
	["A-10C_2"] = 2,
	["AV8BNA"] = 3,
	["Ka-50"] = 4,
	["Ka-50_3"] = 4,
	["M-2000C"] = 5,
	["F-16C_50"] = 6,
}

local state = {
	player_PlaneId = 0,
	temp_PlaneId = 0,
	master_caution_on = 0,
	prev_MCOnTime = 0,
	nextExpTime = 0,
	nextPingTime = 0,
	viewDevice = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
	udp = nil,
	-- The object name last seen, so that an unrecognised aircraft is logged once, not every frame.
	lastObjectName = nil,
	-- A failed send is logged once, and again only after the program was heard from: with nobody
	-- listening, sends fail and succeed by turns.
	sendFailing = false,
	-- Clickable actions that must wait for a later frame, in the order they came.
	held = {},
	-- Another tool's callback that failed, logged once per callback name.
	reported = {},
}

local logfile = nil

local function writeLog(text)
	if logfile then
		logfile:write(text .. "\r\n")
		logfile:flush()
	end
end

-- Numbers from command fields, or nil: command text is never trusted to be well formed, and
-- tonumber also accepts "nan" and "inf".
local function tonum(text)
	local n = tonumber(text)
	if n == nil or n ~= n or n == math.huge or n == -math.huge then
		return nil
	end
	return n
end

local function toint(text)
	local n = tonum(text)
	if n == nil or n ~= math.floor(n) or n < -2147483648 or n > 2147483647 then
		return nil
	end
	return n
end

local function fireData(stype, dtype, deviceno, data)
	local udp = state.udp
	if udp == nil then
		return
	end
	local message
	if deviceno == 0 then
		message = string.format("%s,%s,%s,%d,%d,%d,%d,%d", tag, version_major, version_minor,
			stype, dtype, state.player_PlaneId, 0, 0)
	else
		message = string.format("%s,%s,%s,%d,%d,%d,%d,%d,%s", tag, version_major, version_minor,
			stype, dtype, state.player_PlaneId, deviceno, string.len(data), data)
	end
	local ok, sent, err = pcall(udp.send, udp, message)
	if not (ok and sent) and not state.sendFailing then
		state.sendFailing = true
		writeLog("send failed: " .. tostring(ok and err or sent))
	end
end

local function getAirplaneId()
	state.player_PlaneId = 0
	local id = LoGetPlayerPlaneId()
	local object = id ~= nil and LoGetObjectById(id) or nil
	local name = type(object) == "table" and object.Name or nil
	local code = name ~= nil and planeCodes[name] or nil
	if code then
		state.player_PlaneId = code
	elseif name ~= nil and name ~= state.lastObjectName then
		writeLog("unknown aircraft: " .. tostring(name))
	end
	state.lastObjectName = name
end

-- Splits a datagram at its commas; nil unless it is a command from the program.
local function checkProtocol(data)
	local fields = {}
	local last = 1
	for field, after in string.gmatch(data, "(.-),()") do
		fields[#fields + 1] = field
		last = after
	end
	if #fields == 0 then
		return nil
	end
	fields[#fields + 1] = string.sub(data, last)
	if fields[1] ~= tag or fields[2] ~= version_major or fields[3] ~= version_minor or fields[4] ~= "2" then
		return nil
	end
	return fields
end

local function flying(code)
	return state.player_PlaneId == code or (state.player_PlaneId == 0 and state.temp_PlaneId == code)
end

local function dtypeQuery(fields)
	if fields[7] == "24" and fields[6] == "2" and flying(2) then
		fireData(FromSimulator, dtypeValues, 20, tostring(state.master_caution_on))
	end
end

local function click(input)
	local device = GetDevice(input.device)
	if type(device) == "table" then
		device:performClickableAction(input.command, input.value)
	end
end

-- The simulator may miss a press and a release of one control in the same frame: a second
-- action on a control waits for the next frame (and so does everything after it on that
-- control), while other controls go on.
local function dtypeInput(fields, touched)
	if fields[7] ~= "6" then
		return
	end
	local deviceId, command, value = toint(fields[9]), tonum(fields[10]), tonum(fields[11])
	if deviceId == nil or command == nil or value == nil then
		return
	end
	local input = { device = deviceId, command = command, value = value, control = deviceId .. ":" .. command }
	if touched[input.control] then
		state.held[#state.held + 1] = input
	else
		touched[input.control] = true
		click(input)
	end
end

local function dtypeRegister(fields)
	writeLog("dtypeRegister called")
	local n, flag = toint(fields[7]), fields[9]
	local viewDevice = state.viewDevice
	if flag == "2" then
		for i = 0, 10 do
			viewDevice[i] = 0
		end
	elseif (flag == "0" or flag == "1") and n ~= nil then
		if flag == "0" then
			viewDevice[n] = 0
		else
			viewDevice[n] = 1
			writeLog(string.format("register called stype:%d dtype:%d bReg:%d", toint(fields[6]) or 0, n, 1))
		end
	else
		writeLog("Register Device Protocol Invalid")
	end
end

local function dispatch(fields, touched)
	local dtype = fields[5]
	if dtype == "4" then
		state.temp_PlaneId = toint(fields[6]) or 0
	elseif dtype == "5" then
		dtypeQuery(fields)
	elseif dtype == "6" then
		dtypeInput(fields, touched)
	elseif dtype == "7" then
		dtypeRegister(fields)
	else
		writeLog("datatype protocol invalid")
	end
end

-- Every command waiting, in order, up to a bound per frame; never a wait: the socket does not
-- block (time-out 0), so a frame without a command costs the simulator one call.
local function processInput()
	local udp = state.udp
	if udp == nil then
		return
	end
	local touched = {}
	local earlier = state.held
	state.held = {}
	for _, input in ipairs(earlier) do
		if touched[input.control] then
			state.held[#state.held + 1] = input
		else
			touched[input.control] = true
			local ok, err = pcall(click, input)
			if not ok then
				writeLog("command failed: " .. tostring(err))
			end
		end
	end
	for _ = 1, kCommandsPerFrame do
		-- Actions piling up on one control leave the rest in the socket until they are done.
		if #state.held >= kHeldInputs then
			return
		end
		local data = udp:receive()
		if data == nil then
			return
		end
		state.sendFailing = false
		local fields = checkProtocol(data)
		if fields then
			local ok, err = pcall(dispatch, fields, touched)
			if not ok then
				writeLog("command failed: " .. tostring(err))
			end
		end
	end
end

local function argument(n)
	local cockpit = GetDevice(0)
	if type(cockpit) ~= "table" then
		return 0
	end
	return tonumber(cockpit:get_argument_value(n)) or 0
end

local function sendIndications()
	for n = 1, 10 do
		if state.viewDevice[n] == 1 then
			local text = list_indication(n)
			if text ~= nil and text ~= "" then
				fireData(FromSimulator, dtypeIndication, n, text)
			end
		end
	end
end

local function sendHeartbeat()
	fireData(FromSimulator, dtypeHeartbeat, 0)
end

-- Indications and the aircraft's argument set every 0.2 s, a heartbeat every second.
local function sendPeriodic(values)
	local now = LoGetModelTime()
	if now >= state.nextExpTime then
		state.nextExpTime = now + 0.2
		sendIndications()
		local deviceno, text = values()
		fireData(FromSimulator, dtypeValues, deviceno, text)
	end
	if now >= state.nextPingTime then
		state.nextPingTime = now + 1
		sendHeartbeat()
	end
end

local function hornetValues()
	return 25, string.format("%d,%.1f,%.1f", argument(107), argument(108), argument(123))
end

local function viperValues()
	return 17, string.format("%d,%d,%.1f,%.1f,%.1f,%.1f", argument(186), argument(189), argument(190),
		argument(191), argument(192), argument(193))
end

local function sendWarthogDeviceData()
	local now = LoGetModelTime()
	local lamp = argument(404)
	if lamp == 1 then
		if state.master_caution_on == 0 then
			state.master_caution_on = 1
			state.prev_MCOnTime = now
			fireData(FromSimulator, dtypeValues, 20, "1")
		else
			state.prev_MCOnTime = now
		end
	elseif lamp == 0 and state.master_caution_on == 1 then
		-- A flashing lamp stays reported as lit: it must be dark for more than 0.2 s.
		if now > state.prev_MCOnTime + 0.2 then
			state.master_caution_on = 0
			fireData(FromSimulator, dtypeValues, 20, "0")
		end
	end
	if now >= state.nextPingTime then
		state.nextPingTime = now + 0.2
		sendHeartbeat()
		sendIndications()
		-- Read and formatted only when sent: every 0.2 s, not every frame.
		local status = string.format("%.1f,%.1f,%d,%d", argument(473), argument(475), argument(476), argument(477))
		fireData(FromSimulator, dtypeValues, 22, status)
	end
end

local function sendPingDeviceData()
	local now = LoGetModelTime()
	if now >= state.nextPingTime then
		state.nextPingTime = now + 1
		sendHeartbeat()
	end
end

-- The export callbacks' own work ------------------------------------------------------------

local own = {}

function own.LuaExportStart()
	writeLog("sondrel log entry start")
	-- Called again (another tool may call the callback itself): the socket stays as it is.
	if state.udp ~= nil then
		return
	end
	if not string.find(package.path, ";.\\LuaSocket\\?.lua", 1, true) then
		package.path = package.path .. ";.\\LuaSocket\\?.lua"
	end
	if not string.find(package.cpath, ";.\\LuaSocket\\?.dll", 1, true) then
		package.cpath = package.cpath .. ";.\\LuaSocket\\?.dll"
	end
	local socket = require("socket")
	local udp = socket.udp()
	udp:settimeout(0)
	-- Bound to loopback and connected to the program: the system then delivers only the
	-- program's datagrams, so no other host can press cockpit buttons.
	local ok, err = udp:setsockname("127.0.0.1", 0)
	if ok then
		ok, err = udp:setpeername(dviHost, dviPort)
	end
	if not ok then
		writeLog("export socket not ready: " .. tostring(err))
		udp:close()
		return
	end
	state.udp = udp
end

function own.LuaExportStop()
	writeLog("LuaExportStop called")
end

function own.LuaExportBeforeNextFrame()
	getAirplaneId()
	processInput()
end

function own.LuaExportAfterNextFrame()
	local id = state.player_PlaneId
	if id == 0 then
		if state.temp_PlaneId == 1 then
			sendPeriodic(hornetValues)
		elseif state.temp_PlaneId == 2 then
			sendWarthogDeviceData()
		end
	elseif id == 1 or id == 4 then
		sendPeriodic(hornetValues)
	elseif id == 2 then
		sendWarthogDeviceData()
	elseif id == 6 then
		sendPeriodic(viperValues)
	else
		sendPingDeviceData()
	end
end

-- Chaining ----------------------------------------------------------------------------------
--
-- Each callback is a chain: this script's work, then the tools that set the callback after this
-- script was loaded (the latest first), then the callback this script found. A later tool that
-- saved the callback it found and calls it ("chaining") reaches the next one down; one that does
-- not chain still cannot take this script's place. Assignments to the callbacks are caught
-- through the global table's metatable, so the callbacks stay out of the table itself.

local chains = {}
local dispatchers = {}

local function callOthers(chain, f, ...)
	local ok, err = pcall(f, ...)
	if not ok and not state.reported[chain.name] then
		state.reported[chain.name] = true
		writeLog("another tool's " .. chain.name .. " failed: " .. tostring(err))
	end
end

local function makeDispatcher(chain, work)
	return function(...)
		local depth = chain.depth + 1
		chain.depth = depth
		if depth == 1 then
			local ok, err = pcall(work, ...)
			if not ok then
				writeLog(chain.name .. " failed: " .. tostring(err))
			end
		end
		local index = #chain.later - depth + 1
		local f = nil
		if index >= 1 then
			f = chain.later[index]
		elseif index == 0 then
			f = chain.found
		end
		if f ~= nil then
			callOthers(chain, f, ...)
		end
		chain.depth = depth - 1
	end
end

local function installCallbacks()
	local found = getmetatable(_G)
	if found ~= nil and type(found) ~= "table" then
		return false
	end
	if found ~= nil and rawget(found, "__sondrel") then
		writeLog("loaded twice: the first copy goes on")
		return true
	end
	for name, work in pairs(own) do
		local chain = { name = name, found = rawget(_G, name), later = {}, depth = 0 }
		chains[name] = chain
		dispatchers[name] = makeDispatcher(chain, work)
	end
	-- A new metatable with the old one's fields, so that nothing is changed unless it is set.
	local mt = {}
	for k, v in pairs(found or {}) do
		mt[k] = v
	end
	local oldIndex, oldNewindex = mt.__index, mt.__newindex
	mt.__index = function(t, k)
		local d = dispatchers[k]
		if d ~= nil then
			return d
		end
		if type(oldIndex) == "function" then
			return oldIndex(t, k)
		elseif oldIndex ~= nil then
			return oldIndex[k]
		end
		return nil
	end
	mt.__newindex = function(t, k, v)
		local chain = chains[k]
		if chain == nil then
			if type(oldNewindex) == "function" then
				oldNewindex(t, k, v)
			elseif oldNewindex ~= nil then
				oldNewindex[k] = v
			else
				rawset(t, k, v)
			end
			return
		end
		-- Cleared, put back, or set again: nothing changes in the chain.
		if v == nil or v == dispatchers[k] or v == chain.found then
			return
		end
		for _, f in ipairs(chain.later) do
			if f == v then
				return
			end
		end
		chain.later[#chain.later + 1] = v
	end
	mt.__sondrel = true
	if pcall(setmetatable, _G, mt) then
		for name in pairs(own) do
			rawset(_G, name, nil)
		end
	end
	-- A protected metatable: plain callbacks, chained all the same, but a later tool that does
	-- not chain takes them over.
	for name in pairs(own) do
		if _G[name] ~= dispatchers[name] then
			rawset(_G, name, dispatchers[name])
		end
	end
	return true
end

local function loadScript()
	local lfs = require("lfs")
	logfile = io.open(lfs.writedir() .. "Logs/sondrel.log", "w")
	if not installCallbacks() then
		writeLog("the global table's metatable is not a table: not loaded")
	end
end

-- A fault here must not stop the lines of Export.lua after the hook.
local ok, err = pcall(loadScript)
if not ok then
	writeLog("load failed: " .. tostring(err))
end
