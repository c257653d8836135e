-- version:2003B
-- Vantrel export script. Loaded by the simulator through the hook line in Export.lua; sends the
-- cockpit data the program asked for to its UDP server and carries out the program's commands.
-- The first line and the dviPort line below are read and rewritten by the program: keep them.

dviHost = "127.0.0.1"
dviPort = 9100

tag = "dcsworld"
version_major = "2"
version_minor = "0"

player_PlaneId = 0
temp_PlaneId = 0
master_caution_on = 0
prev_MCOnTime = 0
nextExpTime = 0
nextPingTime = 0
viewDevice = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }

SONDREL = {}
c = nil

-- The object name last seen, so that an unrecognised aircraft is logged once, not every frame.
local lastObjectName = nil
-- A failed send is logged once, and again only after the program was heard from: with nobody
-- listening, sends fail and succeed by turns.
local sendFailing = false

-- Callbacks defined before this script was loaded keep being called.
local PrevEvent = {
	LuaExportStart = LuaExportStart,
	LuaExportStop = LuaExportStop,
	LuaExportBeforeNextFrame = LuaExportBeforeNextFrame,
	LuaExportAfterNextFrame = LuaExportAfterNextFrame,
}

local planeCodes = {
	["FA-18C_hornet"] = 1,
	["A-10C"] = 2,
	["AV8BNA"] = 3,
	["Ka-50"] = 4,
	["M-2000C"] = 5,
	["F-16C_50"] = 6,
}

local FromSimulator = 1
local dtypeIndication = 2
local dtypeValues = 4
local dtypeHeartbeat = 8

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

SONDREL.logfile = io.open(lfs.writedir() .. "Logs/sondrel.log", "w")

function SONDREL.writeLog(text)
	if SONDREL.logfile then
		SONDREL.logfile:write(text .. "\r\n")
		SONDREL.logfile:flush()
	end
end

function SONDREL.fireData(stype, dtype, deviceno, data)
	if c == nil then
		return
	end
	local message
	if deviceno == 0 then
		message = string.format("%s,%s,%s,%d,%d,%d,%d,%d", tag, version_major, version_minor,
			stype, dtype, player_PlaneId, 0, 0)
	else
		message = string.format("%s,%s,%s,%d,%d,%d,%d,%d,%s", tag, version_major, version_minor,
			stype, dtype, player_PlaneId, deviceno, string.len(data), data)
	end
	-- A failed send must not raise: the simulator would stop the export tools chained after us.
	local ok, sent, err = pcall(c.send, c, message)
	if not (ok and sent) and not sendFailing then
		sendFailing = true
		SONDREL.writeLog("send failed: " .. tostring(ok and err or sent))
	end
end

function SONDREL.getAirplaneId()
	player_PlaneId = 0
	local id = LoGetPlayerPlaneId()
	local object = id ~= nil and LoGetObjectById(id) or nil
	local name = object ~= nil and object.Name or nil
	local code = name ~= nil and planeCodes[name] or nil
	if code then
		player_PlaneId = code
	elseif name ~= nil and name ~= lastObjectName then
		SONDREL.writeLog("unknown aircraft: " .. tostring(name))
	end
	lastObjectName = name
end

-- Splits a datagram at its commas; nil unless it is a command from the program.
function SONDREL.checkProtocol(data)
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
	return player_PlaneId == code or (player_PlaneId == 0 and temp_PlaneId == code)
end

function SONDREL.dtypeQuery(fields)
	if fields[7] == "24" and fields[6] == "2" and flying(2) then
		SONDREL.fireData(FromSimulator, dtypeValues, 20, tostring(master_caution_on))
	end
end

function SONDREL.dtypeInput(fields)
	if fields[7] ~= "6" then
		return
	end
	local deviceId, command, value = toint(fields[9]), tonum(fields[10]), tonum(fields[11])
	if deviceId == nil or command == nil or value == nil then
		return
	end
	local device = GetDevice(deviceId)
	if type(device) == "table" then
		device:performClickableAction(command, value)
	end
end

function SONDREL.dtypeRegister(fields)
	SONDREL.writeLog("dtypeRegister called")
	local n, flag = toint(fields[7]), fields[9]
	if flag == "2" then
		for i = 0, 10 do
			viewDevice[i] = 0
		end
	elseif (flag == "0" or flag == "1") and n ~= nil then
		if flag == "0" then
			viewDevice[n] = 0
		else
			viewDevice[n] = 1
			SONDREL.writeLog(string.format("register called stype:%d dtype:%d bReg:%d", toint(fields[6]) or 0, n, 1))
		end
	else
		SONDREL.writeLog("Register Device Protocol Invalid")
	end
end

local function dispatch(fields)
	local dtype = fields[5]
	if dtype == "4" then
		temp_PlaneId = toint(fields[6]) or 0
	elseif dtype == "5" then
		SONDREL.dtypeQuery(fields)
	elseif dtype == "6" then
		SONDREL.dtypeInput(fields)
	elseif dtype == "7" then
		SONDREL.dtypeRegister(fields)
	else
		SONDREL.writeLog("datatype protocol invalid")
	end
end

-- One command at most per frame, and never a wait: the socket does not block (time-out 0), so a
-- frame without a command costs the simulator nothing.
function SONDREL.ProcessInput()
	if c == nil then
		return
	end
	local data = c:receive()
	if data == nil then
		return
	end
	sendFailing = false
	local fields = SONDREL.checkProtocol(data)
	if fields then
		local ok, err = pcall(dispatch, fields)
		if not ok then
			SONDREL.writeLog("command failed: " .. tostring(err))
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
		if viewDevice[n] == 1 then
			local text = list_indication(n)
			if text ~= nil and text ~= "" then
				SONDREL.fireData(FromSimulator, dtypeIndication, n, text)
			end
		end
	end
end

local function sendHeartbeat()
	SONDREL.fireData(FromSimulator, dtypeHeartbeat, 0)
end

-- Indications and the aircraft's argument set every 0.2 s, a heartbeat every second.
local function sendPeriodic(values)
	local now = LoGetModelTime()
	if now >= nextExpTime then
		nextExpTime = now + 0.2
		sendIndications()
		local deviceno, text = values()
		SONDREL.fireData(FromSimulator, dtypeValues, deviceno, text)
	end
	if now >= nextPingTime then
		nextPingTime = now + 1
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

function SONDREL.sendHornetDeviceData()
	sendPeriodic(hornetValues)
end

function SONDREL.sendKA50DeviceData()
	sendPeriodic(hornetValues)
end

function SONDREL.sendViperDeviceData()
	sendPeriodic(viperValues)
end

function SONDREL.sendWarthogDeviceData()
	local now = LoGetModelTime()
	local lamp = argument(404)
	if lamp == 1 then
		if master_caution_on == 0 then
			master_caution_on = 1
			prev_MCOnTime = now
			SONDREL.fireData(FromSimulator, dtypeValues, 20, "1")
		else
			prev_MCOnTime = now
		end
	elseif lamp == 0 and master_caution_on == 1 then
		-- A flashing lamp stays reported as lit: it must be dark for more than 0.2 s.
		if now > prev_MCOnTime + 0.2 then
			master_caution_on = 0
			SONDREL.fireData(FromSimulator, dtypeValues, 20, "0")
		end
	end
	if now >= nextPingTime then
		nextPingTime = now + 0.2
		sendHeartbeat()
		sendIndications()
		-- Read and formatted only when sent: every 0.2 s, not every frame.
		local status = string.format("%.1f,%.1f,%d,%d", argument(473), argument(475), argument(476), argument(477))
		SONDREL.fireData(FromSimulator, dtypeValues, 22, status)
	end
end

function SONDREL.sendPingDeviceData()
	local now = LoGetModelTime()
	if now >= nextPingTime then
		nextPingTime = now + 1
		sendHeartbeat()
	end
end

function LuaExportStart()
	SONDREL.writeLog("sondrel log entry start")
	package.path = package.path .. ";.\\LuaSocket\\?.lua"
	package.cpath = package.cpath .. ";.\\LuaSocket\\?.dll"
	socket = require("socket")
	c = socket.udp()
	c:settimeout(0)
	-- Bound to loopback and connected to the program: the system then delivers only the
	-- program's datagrams, so no other host can press cockpit buttons.
	local ok, err = c:setsockname("127.0.0.1", 0)
	if ok then
		ok, err = c:setpeername(dviHost, dviPort)
	end
	if not ok then
		SONDREL.writeLog("export socket not ready: " .. tostring(err))
		c:close()
		c = nil
	end
	if PrevEvent.LuaExportStart then
		PrevEvent.LuaExportStart()
	end
end

function LuaExportStop()
	SONDREL.writeLog("LuaExportStop called")
	if PrevEvent.LuaExportStop then
		PrevEvent.LuaExportStop()
	end
end

function LuaExportBeforeNextFrame()
	SONDREL.getAirplaneId()
	SONDREL.ProcessInput()
	if PrevEvent.LuaExportBeforeNextFrame then
		PrevEvent.LuaExportBeforeNextFrame()
	end
end

function LuaExportAfterNextFrame()
	local id = player_PlaneId
	if id == 0 then
		if temp_PlaneId == 1 then
			SONDREL.sendHornetDeviceData()
		elseif temp_PlaneId == 2 then
			SONDREL.sendWarthogDeviceData()
		end
	elseif id == 1 then
		SONDREL.sendHornetDeviceData()
	elseif id == 2 then
		SONDREL.sendWarthogDeviceData()
	elseif id == 4 then
		SONDREL.sendKA50DeviceData()
	elseif id == 6 then
		SONDREL.sendViperDeviceData()
	else
		SONDREL.sendPingDeviceData()
	end
	if PrevEvent.LuaExportAfterNextFrame then
		PrevEvent.LuaExportAfterNextFrame()
	end
end
