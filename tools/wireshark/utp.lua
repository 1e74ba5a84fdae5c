-- Wireshark dissector for the touch-panel controller, in Lua (Wireshark 4.0, Lua 5.2).
--
-- It decodes, as the driver and the utility read them:
--   * the command channel on the default pipe: HID SET_REPORT carrying a command report
--     (01, N, SOH, letters, hexadecimal digits, CR) and HID GET_REPORT fetching the
--     12-byte reply report (an acknowledgement, a parameter's value, or raw samples while
--     the controller is in raw mode); each reply is paired with the last command the
--     controller received, and a command sent again after no acknowledgement counts as
--     the next attempt;
--   * the touch reports on the interrupt IN pipe (report ID 2 or 3, status, X, Y).
--
--   wireshark -X lua_script:tools/wireshark/utp.lua out/usb.pcap
--   tshark -X lua_script:tools/wireshark/utp.lua -r out/usb.pcap -Y utp
--
-- The controller is found by its vendor and product ID when the capture holds its
-- enumeration; by the preference "utp.devices" (bus.address, e.g. 1.5); or, when neither
-- names it, by the first command of its language that it is sent: from that command on,
-- its control and interrupt traffic is decoded.
--
-- All of this is worked out in the first pass over the capture. Forward links (the reply
-- of a command, the totals of a table write on each of its frames) are there on every
-- later pass: in Wireshark once the file is loaded, in tshark with -2.

local utp = Proto("utp", "Touch panel controller")

-- ---- The protocol's numbers ------------------------------------------------------------

local SOH, CR = 0x01, 0x0D
local REPORT_ID_COMMAND = 0x01
local COMMAND_REPORT_MAX = 15
local REPLY_REPORT_SIZE = 12
local REPLY_PAYLOAD_MAX = 10
local TOUCH_REPORT_SIZE = 6
local ATTEMPTS = 4 -- every sender gives up after four
local TABLE_LAST = 0x31 -- parameters 0x00..0x31: the linearization table, 25 points x, y
local TABLE_PARAMETERS = TABLE_LAST + 1

-- Vendor and product IDs, decimal as the driver keys name them: 7643/1 and 7165/5480.
local PRODUCTS = { { 7643, 1 }, { 7165, 5480 } }

local HID_GET_REPORT, HID_SET_REPORT = 0x01, 0x09
local CLASS_INTERFACE_OUT, CLASS_INTERFACE_IN = 0x21, 0xA1
local TRANSFER_INTERRUPT = 1
local SETUP_SIZE = 7 -- the setup packet after bmRequestType, which the USB layer has read

-- The vocabulary, longest letters first so that "R" does not take "CR"'s place. `reply`
-- is what the sender waits for.
local COMMANDS = {
  { letters = "SP", digits = 6, reply = "acknowledgement", words = "set parameter" },
  { letters = "GP", digits = 2, reply = "value", words = "get parameter" },
  { letters = "CR", digits = 0, reply = "acknowledgement", words = "enter raw mode" },
  { letters = "PD", digits = 0, reply = "acknowledgement", words = "sent before raw mode" },
  { letters = "PL", digits = 0, reply = "acknowledgement", words = "save the parameters to flash" },
  { letters = "R", digits = 0, reply = "acknowledgement", words = "leave raw mode" },
}

-- The settings the driver pushes at every attach, by the names of its registry values.
local SETTINGS = {
  [0x33] = { name = "ReportMode", words = "report mode" },
  [0x38] = { name = "EnableRight", words = "right click by long hold" },
  [0x43] = { name = "Rotation", words = "rotation" },
  [0x45] = { name = "HIDMode", words = "HID mode" },
}

local function parameterName(index)
  if index <= TABLE_LAST then
    return string.format("table entry %d %s", math.floor(index / 2), index % 2 == 0 and "x" or "y")
  end
  return SETTINGS[index] and SETTINGS[index].name
end

-- Where a table parameter lies: entry e at row e / 5 from the bottom, column e % 5.
local function parameterWords(index)
  if index <= TABLE_LAST then
    local entry = math.floor(index / 2)
    return string.format("row %d, column %d, raw %s", math.floor(entry / 5), entry % 5,
      index % 2 == 0 and "x" or "y")
  end
  return SETTINGS[index] and SETTINGS[index].words or "a parameter the system does not use"
end

-- usbmon's status of a transfer, as a person reads it.
local STATUS_WORDS = {
  [-2] = "cancelled", [-19] = "device gone", [-32] = "stalled", [-71] = "no answer",
  [-108] = "device shut down", [-110] = "timed out",
}

local function statusWords(status)
  return string.format("status %d, %s", status, STATUS_WORDS[status] or "error")
end

-- ---- Fields, expert infos, preferences -------------------------------------------------

local F = {
  identified = ProtoField.string("utp.identified", "Controller found by"),
  report_id = ProtoField.uint8("utp.report_id", "Report ID", base.HEX),
  length = ProtoField.uint8("utp.length", "Payload length"),
  payload = ProtoField.bytes("utp.payload", "Payload"),
  command = ProtoField.string("utp.command", "Command"),
  param = ProtoField.uint8("utp.param", "Parameter", base.HEX),
  param_name = ProtoField.string("utp.param_name", "Parameter name"),
  value = ProtoField.uint16("utp.value", "Value", base.HEX_DEC),
  attempt = ProtoField.uint8("utp.attempt", "Attempt"),
  reply_in = ProtoField.framenum("utp.reply_in", "Reply in", base.NONE, frametype.RESPONSE),
  reply_to = ProtoField.framenum("utp.reply_to", "Reply to", base.NONE, frametype.REQUEST),
  reply_time = ProtoField.relative_time("utp.reply_time", "Time since the command"),
  reply = ProtoField.string("utp.reply", "Reply"),
  ack = ProtoField.bool("utp.ack", "Acknowledged"),
  delivered = ProtoField.framenum("utp.delivered", "Command of", base.NONE, frametype.REQUEST),
  mode = ProtoField.string("utp.mode", "Controller mode"),
  raw_since = ProtoField.framenum("utp.raw_since", "Raw mode since", base.NONE, frametype.REQUEST),
  raw_packet = ProtoField.bytes("utp.raw.packet", "Raw packet"),
  raw_contact = ProtoField.bool("utp.raw.contact", "Contact"),
  raw_x = ProtoField.uint16("utp.raw.x", "Raw X"),
  raw_y = ProtoField.uint16("utp.raw.y", "Raw Y"),
  raw_started = ProtoField.framenum("utp.raw.started", "Packet started in", base.NONE,
    frametype.NONE),
  status = ProtoField.uint8("utp.status", "Status"),
  touch = ProtoField.bool("utp.touch", "Touching"),
  x = ProtoField.uint16("utp.x", "X"),
  y = ProtoField.uint16("utp.y", "Y"),
  data = ProtoField.bytes("utp.data", "Data"),
  table_first = ProtoField.framenum("utp.table.first", "First write", base.NONE, frametype.NONE),
  table_last = ProtoField.framenum("utp.table.last", "Last write", base.NONE, frametype.NONE),
  table_write = ProtoField.uint16("utp.table.write", "This write"),
  table_writes = ProtoField.uint16("utp.table.writes", "Writes"),
  table_retries = ProtoField.uint16("utp.table.retries", "Retries"),
  table_parameters = ProtoField.uint8("utp.table.parameters", "Parameters written"),
  table_acknowledged = ProtoField.uint8("utp.table.acknowledged", "Parameters acknowledged"),
  table_duration = ProtoField.relative_time("utp.table.duration", "First to last write"),
  table_complete = ProtoField.bool("utp.table.complete", "Whole table acknowledged"),
}
local fieldList = {}
for _, field in pairs(F) do fieldList[#fieldList + 1] = field end
utp.fields = fieldList

local E = {
  malformed = ProtoExpert.new("utp.malformed", "Malformed report", expert.group.MALFORMED,
    expert.severity.ERROR),
  touch_dropped = ProtoExpert.new("utp.touch_dropped", "Touch report dropped by the driver",
    expert.group.MALFORMED, expert.severity.ERROR),
  failed = ProtoExpert.new("utp.failed", "Command failed", expert.group.RESPONSE_CODE,
    expert.severity.ERROR),
  transfer = ProtoExpert.new("utp.transfer_failed", "Transfer failed", expert.group.RESPONSE_CODE,
    expert.severity.ERROR),
  no_reply = ProtoExpert.new("utp.no_reply", "No reply", expert.group.RESPONSE_CODE,
    expert.severity.WARN),
  not_ack = ProtoExpert.new("utp.not_acknowledged", "Not acknowledged", expert.group.RESPONSE_CODE,
    expert.severity.WARN),
  setup = ProtoExpert.new("utp.setup", "Setup packet not as the driver sends it",
    expert.group.PROTOCOL, expert.severity.WARN),
  retry = ProtoExpert.new("utp.retry", "Command sent again", expert.group.SEQUENCE,
    expert.severity.NOTE),
  sequence = ProtoExpert.new("utp.sequence", "Reply out of sequence", expert.group.SEQUENCE,
    expert.severity.NOTE),
  raw_stream = ProtoExpert.new("utp.raw_stream", "Raw stream resynchronised", expert.group.SEQUENCE,
    expert.severity.NOTE),
  unusual = ProtoExpert.new("utp.unusual", "Not as the system sends it", expert.group.PROTOCOL,
    expert.severity.NOTE),
}
local expertList = {}
for _, e in pairs(E) do expertList[#expertList + 1] = e end
utp.experts = expertList

utp.prefs.devices = Pref.string("Controller devices", "",
  "Devices to decode as the controller whatever their vendor and product ID, as bus.address " ..
  "separated by commas (1.5, 3.2): for a capture that starts after the controller was enumerated")
utp.prefs.summary = Pref.bool("Print the table writes at the end", false,
  "tshark: print the table writes of every calibration (first to last, retries, " ..
  "acknowledgements) after the last frame")

-- ---- State of the first pass -------------------------------------------------------------

local devices -- "bus.address" -> what is known of that controller so far
local records -- frame number -> what the frame carries (false: not the controller's)
local groups -- the table writes, in order
local learned -- "bus.address" -> the frame whose command showed the device is a controller

local function reset()
  devices, records, groups, learned = {}, {}, {}, {}
end
utp.init = reset
reset()

local function device(key)
  local d = devices[key]
  if not d then
    d = {
      key = key,
      pending = {}, -- control submits not yet completed, oldest first
      command = nil, -- the last command the controller received
      raw = false, -- in raw mode: CR acknowledged, R not yet
      rawSince = nil, -- the CR's frame
      assembler = { pos = 0, bytes = {}, frames = {}, offsets = {}, complete = false },
      group = nil, -- the table write going on
    }
    devices[key] = d
  end
  return d
end

-- ---- The USB layer's view of the frame ------------------------------------------------

-- The USB layer's fields are read only where they add to what the addresses tell: a
-- first pass without a protocol tree (tshark -2) has none of them.
local usbField = {
  transfer_type = Field.new("usb.transfer_type"),
  status = Field.new("usb.urb_status"),
  request_type = Field.new("usb.bmRequestType"),
}

local function usbValue(name)
  local info = usbField[name]()
  return info and info.value
end

-- Where the frame goes: the USB layer names the host "host" and an endpoint
-- bus.device.endpoint, the host first on a submit and the device first on a completion.
local function usbRecord(pinfo)
  local source, destination = tostring(pinfo.src), tostring(pinfo.dst)
  local submit = source == "host"
  local bus, address, endpoint = (submit and destination or source):match("^(%d+)%.(%d+)%.(%d+)$")
  if not bus then return nil end
  return {
    submit = submit,
    key = bus .. "." .. address,
    endpoint = tonumber(endpoint),
    transfer = usbValue("transfer_type"),
    status = usbValue("status") or 0,
    requestType = usbValue("request_type"),
  }
end

-- ---- Reading reports ---------------------------------------------------------------

local function hex(bytes)
  return (bytes:gsub(".", function(c) return string.format("%02X ", c:byte()) end):gsub(" $", ""))
end

-- Text of the report as a person reads it: printable ASCII as it is, the rest as \xNN.
local function printable(bytes)
  return '"' .. bytes:gsub("[^\32-\126]", function(c) return string.format("\\x%02X", c:byte()) end)
    .. '"'
end

local function isHexDigit(c)
  return (c >= 0x30 and c <= 0x39) or (c >= 0x41 and c <= 0x46) or (c >= 0x61 and c <= 0x66)
end

-- Problems are kept with the bytes they concern: offset and length within the report.
local function problem(list, expertField, text, offset, length)
  list[#list + 1] = { expert = expertField, text = text, offset = offset, length = length }
end

local function hasProblem(list, expertField)
  for _, p in ipairs(list) do
    if p.expert == expertField then return true end
  end
  return false
end

-- A command report: 01, N, SOH, letters, digits, CR. Offsets are within the report.
local function parseCommand(report)
  local c = { problems = {}, report = report }
  local bad = function(text, offset, length) problem(c.problems, E.malformed, text, offset, length) end
  local n = #report
  if n == 0 then
    bad("SET_REPORT without data: no command report", nil, nil)
    return c
  end
  c.reportId = report:byte(1)
  if c.reportId ~= REPORT_ID_COMMAND then
    bad(string.format("report ID 0x%02X: commands travel in report 1", c.reportId), 0, 1)
  end
  if n > COMMAND_REPORT_MAX then
    bad(string.format("report of %d bytes: the driver forwards at most %d", n, COMMAND_REPORT_MAX),
      0, n)
  end
  if n < 2 then
    bad("the report ends before its length byte", 0, n)
    return c
  end
  c.length = report:byte(2)
  local present = n - 2
  if c.length > present then
    bad(string.format("length byte %d, but only %d payload bytes came", c.length, present), 1, 1)
  elseif c.length < present then
    problem(c.problems, E.unusual, string.format(
      "length byte %d, %d payload bytes: the controller reads %d", c.length, present, c.length),
      1, 1)
  end
  local count = math.min(c.length, present)
  c.payloadCount = count
  if count == 0 then
    bad("empty payload: no command", 1, 1)
    return c
  end
  local payload = report:sub(3, 2 + count)
  if payload:byte(1) ~= SOH then
    bad(string.format("payload starts with 0x%02X, not SOH (0x01)", payload:byte(1)), 2, 1)
    return c
  end
  -- The last byte ends the command whatever it is: a broken CR leaves the letters and
  -- digits before it readable.
  if payload:byte(count) ~= CR or count < 2 then
    bad(string.format("no CR (0x0D) at the end of the payload, 0x%02X", payload:byte(count)),
      1 + count, 1)
  end
  local body = payload:sub(2, count - 1)
  if body == "" then
    bad("no command letters between SOH and CR", 2, count)
    return c
  end
  c.bodyOffset = 3
  for _, def in ipairs(COMMANDS) do
    if body:sub(1, #def.letters) == def.letters then
      c.def = def
      break
    end
  end
  if not c.def then
    bad("unknown command " .. printable(body), c.bodyOffset, #body)
    return c
  end
  c.letters = c.def.letters
  local args = body:sub(#c.letters + 1)
  c.argsOffset = c.bodyOffset + #c.letters
  if #args ~= c.def.digits then
    bad(string.format("%s takes %d digits, %d came", c.letters, c.def.digits, #args),
      c.argsOffset, #args)
  end
  local digitsOk = #args == c.def.digits
  for i = 1, #args do
    local ch = args:byte(i)
    if not isHexDigit(ch) then
      bad(string.format("bad hex digit %s in the arguments of %s", printable(string.char(ch)),
        c.letters), c.argsOffset + i - 1, 1)
      digitsOk = false
    elseif ch >= 0x61 then
      problem(c.problems, E.unusual, string.format(
        "lower-case digit %q: the controller reads it, the system sends upper case",
        string.char(ch)), c.argsOffset + i - 1, 1)
    end
  end
  if digitsOk and c.def.digits >= 2 then
    c.index = tonumber(args:sub(1, 2), 16)
    if c.def.digits == 6 then c.value = tonumber(args:sub(3, 6), 16) end
    if c.index > TABLE_LAST and not SETTINGS[c.index] then
      problem(c.problems, E.unusual, string.format("parameter 0x%02X is not one the system uses",
        c.index), c.argsOffset, 2)
    end
  end
  c.mnemonic = c.letters
  if c.index then c.mnemonic = c.mnemonic .. string.format(" %02X", c.index) end
  if c.value then c.mnemonic = c.mnemonic .. string.format("=%04X", c.value) end
  if not digitsOk and #args > 0 then c.mnemonic = c.mnemonic .. " " .. args end
  c.valid = not hasProblem(c.problems, E.malformed)
  return c
end

local function commandWords(c)
  if not c.def then return "malformed command" end
  if c.letters == "SP" and c.value then
    return string.format("set %s (0x%02X) to %d", parameterName(c.index) or "parameter",
      c.index, c.value)
  elseif c.letters == "GP" and c.index then
    return string.format("get %s (0x%02X)", parameterName(c.index) or "parameter", c.index)
  end
  return c.def.words
end

-- Digits of a value as the utility reads them: 0-9, a-f, A-F count, anything else is skipped.
local function readHexDigits(chars)
  local value, skipped = 0, {}
  for i = 1, #chars do
    local ch = chars:byte(i)
    if isHexDigit(ch) then
      value = value * 16 + tonumber(string.char(ch), 16)
    else
      skipped[#skipped + 1] = i
    end
  end
  return value, skipped
end

-- A reply report: 01, M, M payload bytes (at most 10); any other first byte: no reply.
local function parseReply(report)
  local r = { problems = {}, report = report, count = 0 }
  local n = #report
  if n ~= REPLY_REPORT_SIZE then
    problem(r.problems, E.unusual, string.format(
      "reply report of %d bytes, %d requested: the driver reads the rest as zeros", n,
      REPLY_REPORT_SIZE), nil, nil)
  end
  if n == 0 or report:byte(1) ~= REPORT_ID_COMMAND then
    r.none = true
    return r
  end
  if n < 2 then
    problem(r.problems, E.malformed, "the reply ends before its length byte", 0, n)
    r.none = true
    return r
  end
  r.length = report:byte(2)
  if r.length > REPLY_PAYLOAD_MAX then
    problem(r.problems, E.malformed, string.format(
      "length byte %d: a reply holds at most %d payload bytes, the driver keeps %d", r.length,
      REPLY_PAYLOAD_MAX, REPLY_PAYLOAD_MAX), 1, 1)
  end
  r.count = math.min(r.length, REPLY_PAYLOAD_MAX, n - 2)
  if r.count < math.min(r.length, REPLY_PAYLOAD_MAX) then
    problem(r.problems, E.malformed, string.format(
      "length byte %d, but only %d payload bytes came", r.length, n - 2), 1, 1)
  end
  if r.count == 0 then
    r.none = true
    return r
  end
  local p = report:sub(3, 2 + r.count)
  r.payload = p
  r.isAck = r.count >= 3 and p:byte(1) == SOH and p:byte(2) == 0x30 and p:byte(3) == CR
  r.isValue = r.count >= 6 and p:byte(1) == SOH and p:byte(6) == CR
  if r.isValue then
    local skipped
    r.value, skipped = readHexDigits(p:sub(2, 5))
    for _, i in ipairs(skipped) do
      problem(r.problems, E.malformed, string.format(
        "value digit %s is no hex digit: the utility skips it", printable(p:sub(1 + i, 1 + i))),
        2 + i, 1)
    end
  end
  r.sync = p:byte(1) >= 0x80
  return r
end

-- One raw reading of a 5-byte raw packet: magnitude bits 3..0 in bits 6..3 of the first
-- byte, bits 9..4 and the sign in the second; (v + 1024) * 2, 0..4094.
-- (Bytes of a packet after the first are below 0x80, so plain arithmetic picks the bits
-- out, in every Lua Wireshark has shipped.)
local function bitSet(byte, value)
  return math.floor(byte / value) % 2 == 1
end

local function rawReading(low, high)
  local magnitude = (high % 0x40) * 16 + math.floor(low / 8)
  local v = bitSet(high, 0x40) and magnitude - 1024 or magnitude
  return (v + 1024) * 2
end

-- The utility's assembler, byte by byte: a sync byte (bit 7) starts a packet wherever it
-- comes; a byte without it at position 0 is dropped; after a packet with contact the
-- position stays at 4, so a further byte without sync completes the packet once more.
-- Adds to `events` what a person should see: packets completed, bytes dropped, packets cut.
local function feedRaw(d, byte, frame, offset, events)
  local a = d.assembler
  if byte >= 0x80 then
    if a.pos > 0 and not a.complete then
      events[#events + 1] = { cut = a.pos, frame = frame, offset = offset }
    end
    a.bytes, a.frames, a.offsets, a.pos, a.complete = { byte }, { frame }, { offset }, 1, false
    return
  end
  if a.pos == 0 then
    events[#events + 1] = { dropped = byte, frame = frame, offset = offset }
    return
  end
  a.bytes[a.pos + 1], a.frames[a.pos + 1], a.offsets[a.pos + 1] = byte, frame, offset
  if a.pos < 4 then
    a.pos = a.pos + 1
    return
  end
  local b = a.bytes
  local contact = bitSet(b[1], 0x40)
  local event = {
    packet = string.char(b[1], b[2], b[3], b[4], b[5]),
    contact = contact,
    x = rawReading(b[2], b[3]),
    y = rawReading(b[4], b[5]),
    again = a.complete,
    started = a.frames[1],
    last = offset,
  }
  -- The bytes of this frame that belong to the packet.
  for i = 1, 5 do
    if a.frames[i] == frame then
      event.from = event.from or a.offsets[i]
      break
    end
  end
  events[#events + 1] = event
  if contact then
    a.complete = true
  else
    a.pos, a.complete = 0, false
  end
end

-- ---- The conversation: commands, replies, touches, in capture order --------------------

local function startTableWrite(d, frame, time)
  local g = {
    device = d.key, first = frame, firstTime = time, last = frame, lastTime = time,
    writes = 0, retries = 0, parameters = 0, acknowledged = 0, written = {}, outcome = {},
  }
  groups[#groups + 1] = g
  d.group = g
  return g
end

-- A run of "SP" to the table's parameters, with nothing else sent in between, is one
-- table write: the calibration's 50 with their retries.
local function countTableWrite(d, rec)
  local c = rec.command
  if not (c.valid and c.letters == "SP" and c.index and c.index <= TABLE_LAST) then
    d.group = nil
    return
  end
  local g = d.group or startTableWrite(d, rec.frame, rec.time)
  g.writes = g.writes + 1
  if rec.attempt > 1 then g.retries = g.retries + 1 end
  if not g.written[c.index] then
    g.written[c.index] = true
    g.parameters = g.parameters + 1
  end
  g.last, g.lastTime = rec.frame, rec.time
  rec.group, rec.groupWrite = g, g.writes
end

-- Whether each table parameter's latest write was acknowledged.
local function settleTableWrite(rec)
  local g = rec.group
  if not g then return end
  local index = rec.command.index
  local before = g.outcome[index]
  g.outcome[index] = rec.succeeded
  if before ~= rec.succeeded then
    if rec.succeeded then
      g.acknowledged = g.acknowledged + 1
    elseif before then
      g.acknowledged = g.acknowledged - 1
    end
  end
end

local function analyseCommand(d, raw, frame, time)
  local rec = { kind = "command", frame = frame, time = time, problems = {} }
  rec.wValue = raw:byte(2) + 256 * raw:byte(3)
  rec.wIndex = raw:byte(4) + 256 * raw:byte(5)
  rec.wLength = raw:byte(6) + 256 * raw:byte(7)
  local report = raw:sub(SETUP_SIZE + 1)
  rec.command = parseCommand(report)
  if rec.wValue ~= 0 or rec.wIndex ~= 0 then
    problem(rec.problems, E.setup, string.format(
      "wValue 0x%04X, wIndex 0x%04X: the driver sends 0 and 0 (interface 0)", rec.wValue,
      rec.wIndex), nil, nil)
  end
  if rec.wLength ~= #report then
    problem(rec.problems, E.setup, string.format("wLength %d, but %d bytes of data", rec.wLength,
      #report), nil, nil)
  end
  local previous = d.command
  rec.attempt = 1
  if previous and previous.command.report == report and not previous.succeeded then
    rec.attempt = previous.attempt + 1
    rec.retryOf = previous
  end
  d.command = rec
  countTableWrite(d, rec)
  return rec
end

local function analyseRead(d, raw, frame)
  local rec = { kind = "read", frame = frame, problems = {}, waiting = d.command, raw = d.raw }
  local wValue = raw:byte(2) + 256 * raw:byte(3)
  local wIndex = raw:byte(4) + 256 * raw:byte(5)
  local wLength = raw:byte(6) + 256 * raw:byte(7)
  if wValue ~= 0 or wIndex ~= 0 or wLength ~= REPLY_REPORT_SIZE then
    problem(rec.problems, E.setup, string.format(
      "wValue 0x%04X, wIndex 0x%04X, wLength %d: the driver asks with 0, 0 and %d", wValue,
      wIndex, wLength, REPLY_REPORT_SIZE), nil, nil)
  end
  if rec.waiting and rec.waiting.judgedBy then rec.waiting = nil end
  return rec
end

-- Raw samples in a reply's payload, fed to the device's assembler.
local function takeRawSamples(d, rec, r)
  rec.reply = "raw samples"
  rec.rawSince = d.rawSince
  rec.events = {}
  for i = 1, r.count do
    feedRaw(d, r.payload:byte(i), rec.frame, 1 + i, rec.events)
  end
  for _, e in ipairs(rec.events) do
    if e.cut then
      problem(rec.problems, E.raw_stream, string.format(
        "a sync byte cut a packet short after %d bytes: the utility starts a new one", e.cut),
        e.offset, 1)
    elseif e.dropped then
      problem(rec.problems, E.raw_stream, string.format(
        "byte 0x%02X without sync between packets: the utility drops it", e.dropped), e.offset, 1)
    elseif e.again then
      problem(rec.problems, E.raw_stream,
        "a byte without sync after a complete packet: the utility reads the packet again with it",
        e.last, 1)
    end
  end
end

local function describeShape(r)
  if r.isAck then return "acknowledgement" end
  if r.isValue then return "value" end
  return "unknown reply"
end

-- The first reply after a command is that command's answer, judged as its sender judges it.
local function judge(d, rec, r, cmd)
  cmd.judgedBy = rec
  rec.answers = cmd
  rec.delay = rec.time - cmd.time
  local c = cmd.command
  local expected = c.valid and c.def.reply
  if r.none then
    rec.reply = "no reply"
  elseif r.isAck then
    rec.reply = "acknowledgement"
  elseif r.isValue then
    rec.reply = "value"
  elseif d.raw or r.sync then
    takeRawSamples(d, rec, r)
  else
    rec.reply = "unknown reply"
  end
  if not expected then return end
  cmd.succeeded = rec.reply == expected
  if expected == "acknowledgement" then rec.ack = cmd.succeeded end
  local attempt = string.format("attempt %d of %d", cmd.attempt, ATTEMPTS)
  if r.none then
    problem(rec.problems, E.no_reply, string.format(
      "No reply to %s: the controller did not answer (%s)", c.mnemonic, attempt))
  elseif not cmd.succeeded then
    problem(rec.problems, E.not_ack, string.format("%s not answered: %s instead of %s (%s)",
      c.mnemonic, rec.reply == "unknown reply" and "the reply " .. hex(r.payload) or rec.reply,
      expected == "value" and "a value" or "an acknowledgement", attempt))
  end
  if not cmd.succeeded and cmd.attempt >= ATTEMPTS then
    problem(rec.problems, E.failed, string.format("%s failed: no %s in %d attempts", c.mnemonic,
      expected, cmd.attempt))
  end
  settleTableWrite(cmd)
  if cmd.succeeded and c.letters == "CR" then
    d.raw, d.rawSince = true, cmd.frame
    d.assembler = { pos = 0, bytes = {}, frames = {}, offsets = {}, complete = false }
  elseif cmd.succeeded and c.letters == "R" then
    d.raw, d.rawSince = false, nil
  end
end

local function analyseReply(d, usb, raw, frame, time)
  local rec = { kind = "reply", frame = frame, time = time }
  local r
  if usb.status ~= 0 then
    r = { problems = {}, report = raw, count = 0, none = true }
    problem(r.problems, E.transfer, string.format("GET_REPORT failed (%s): no reply was read",
      statusWords(usb.status)))
  else
    r = parseReply(raw)
  end
  rec.parsed = r
  rec.problems = r.problems
  local cmd = d.command
  if cmd and not cmd.judgedBy then
    judge(d, rec, r, cmd)
  elseif r.none then
    rec.reply = "none"
  elseif d.raw or r.sync then
    takeRawSamples(d, rec, r)
    if not d.raw then
      problem(rec.problems, E.sequence,
        "raw samples, but no acknowledged CR was seen: the capture may have begun in raw mode")
    end
  else
    rec.reply = describeShape(r)
    problem(rec.problems, E.sequence, cmd and string.format(
      "a second reply after %s: the controller answers each command once", cmd.command.mnemonic
      or "the command") or "a reply before any command: the capture may have begun after it")
  end
  rec.raw = d.raw
  return rec
end

local function analyseDelivery(usb, request, frame)
  local rec = { kind = "delivered", frame = frame, problems = {}, request = request }
  if usb.status ~= 0 then
    problem(rec.problems, E.transfer, string.format(
      "SET_REPORT failed (%s): the command did not reach the controller", statusWords(usb.status)))
  end
  return rec
end

local function analyseTouch(raw, frame)
  local rec = { kind = "touch", frame = frame, problems = {}, report = raw }
  local n = #raw
  local dropped = function(why, text)
    rec.dropped = rec.dropped or why
    problem(rec.problems, E.touch_dropped, text .. ": the driver drops it and reads no more touches",
      0, n)
  end
  if n ~= TOUCH_REPORT_SIZE then
    dropped(string.format("%d bytes, not %d", n, TOUCH_REPORT_SIZE), string.format(
      "Touch report of %d bytes; touch reports are %d bytes", n, TOUCH_REPORT_SIZE))
  end
  local id = raw:byte(1)
  if id and id ~= 2 and id ~= 3 then
    dropped(string.format("report ID %d, not 2 or 3", id), string.format(
      "Report ID %d is not a touch report (2 or 3)", id))
  end
  rec.accepted = #rec.problems == 0
  if rec.accepted then
    rec.status = raw:byte(2)
    -- Contact when 1, 2, 3 or 5, as the driver reads the status.
    rec.contact = rec.status == 1 or rec.status == 2 or rec.status == 3 or rec.status == 5
    rec.x = raw:byte(3) + 256 * raw:byte(4)
    rec.y = raw:byte(5) + 256 * raw:byte(6)
  end
  return rec
end

-- A class request's submit: bRequest, wValue, wIndex, wLength, then an OUT request's data.
local function requestKind(usb, tvb)
  if tvb:len() < SETUP_SIZE then return nil end
  local request = tvb(0, 1):uint()
  if request == HID_SET_REPORT and (usb.requestType or CLASS_INTERFACE_OUT) == CLASS_INTERFACE_OUT
  then
    return "command"
  end
  -- An IN request's submit carries no data.
  if request == HID_GET_REPORT and tvb:len() == SETUP_SIZE
      and (usb.requestType or CLASS_INTERFACE_IN) == CLASS_INTERFACE_IN then
    return "read"
  end
  return nil
end

-- What the frame carries, worked out once, in capture order; nil: not the controller's.
local function analyse(tvb, pinfo, usb)
  local d = device(usb.key)
  local frame, time = pinfo.number, pinfo.abs_ts
  if usb.endpoint ~= 0 then
    if usb.submit or (usb.transfer and usb.transfer ~= TRANSFER_INTERRUPT) then return nil end
    return analyseTouch(tvb:raw(), frame)
  end
  -- Control transfers of one device complete in the order they were submitted.
  if usb.submit then
    local kind = requestKind(usb, tvb)
    local rec
    if kind == "command" then
      rec = analyseCommand(d, tvb:raw(), frame, time)
    elseif kind == "read" then
      rec = analyseRead(d, tvb:raw(), frame)
    end
    d.pending[#d.pending + 1] = rec or false
    return rec
  end
  local request = table.remove(d.pending, 1)
  if not request then return nil end
  if request.kind == "command" then return analyseDelivery(usb, request, frame) end
  return analyseReply(d, usb, tvb:raw(), frame, time)
end

-- ---- The tree and the columns --------------------------------------------------------

local function nstime(seconds)
  local s = math.floor(seconds)
  return NSTime.new(s, math.floor((seconds - s) * 1e9 + 0.5))
end

local function milliseconds(seconds)
  return string.format("%.1f ms", seconds * 1000)
end

local function addProblems(tree, tvb, base, list)
  for _, p in ipairs(list) do
    if p.offset and p.length and p.length > 0 and base + p.offset + p.length <= tvb:len() then
      tree:add_tvb_expert_info(p.expert, tvb(base + p.offset, p.length), p.text)
    else
      tree:add_proto_expert_info(p.expert, p.text)
    end
  end
end

local function addTableWrite(tree, rec)
  local g = rec.group
  local whole = g.acknowledged == TABLE_PARAMETERS
  local t = tree:add(utp, string.format(
    "Table write %d of %d: %d parameters, %d retries, %d acknowledged%s", rec.groupWrite,
    g.writes, g.parameters, g.retries, g.acknowledged, whole and ": the whole table" or ""))
  t:set_generated()
  t:add(F.table_write, rec.groupWrite):set_generated()
  t:add(F.table_first, g.first):set_generated()
  t:add(F.table_last, g.last):set_generated()
  t:add(F.table_writes, g.writes):set_generated()
  t:add(F.table_retries, g.retries):set_generated()
  t:add(F.table_parameters, g.parameters):set_generated()
  t:add(F.table_acknowledged, g.acknowledged):set_generated()
  t:add(F.table_duration, nstime(g.lastTime - g.firstTime)):set_generated()
  t:add(F.table_complete, whole):set_generated()
end

local function renderCommand(tree, tvb, rec)
  local c = rec.command
  local base = SETUP_SIZE
  if c.reportId then tree:add(F.report_id, tvb(base, 1)) end
  if c.length then tree:add(F.length, tvb(base + 1, 1)) end
  if c.payloadCount and c.payloadCount > 0 then
    tree:add(F.payload, tvb(base + 2, c.payloadCount))
  end
  if c.letters then
    tree:add(F.command, tvb(base + c.bodyOffset, #c.letters), c.letters)
  end
  if c.index then
    tree:add(F.param, tvb(base + c.argsOffset, 2), c.index)
    local name = parameterName(c.index)
    if name then tree:add(F.param_name, name):set_generated() end
    tree:add(utp, string.format("Parameter 0x%02X: %s", c.index, parameterWords(c.index)))
      :set_generated()
  end
  if c.value then tree:add(F.value, tvb(base + c.argsOffset + 2, 4), c.value) end
  if c.valid and c.def then
    tree:add(F.attempt, rec.attempt):set_generated()
    if rec.retryOf then
      tree:add_proto_expert_info(E.retry, string.format(
        "%s sent again: attempt %d of %d, the one in frame %d was not answered", c.mnemonic,
        rec.attempt, ATTEMPTS, rec.retryOf.frame))
    end
  end
  if rec.judgedBy then
    tree:add(F.reply_in, rec.judgedBy.frame):set_generated()
    if rec.judgedBy.ack ~= nil then tree:add(F.ack, rec.judgedBy.ack):set_generated() end
  end
  if rec.group then addTableWrite(tree, rec) end
  addProblems(tree, tvb, base, c.problems)
  addProblems(tree, tvb, base, rec.problems)
  local info
  if c.valid then
    info = string.format("%s: %s", c.mnemonic, commandWords(c))
  else
    info = string.format("Malformed command%s: %s", c.mnemonic and " " .. c.mnemonic or "",
      c.problems[1] and c.problems[1].text or "")
  end
  if rec.attempt > 1 then info = info .. string.format(" [attempt %d]", rec.attempt) end
  return info
end

local function renderRawEvents(tree, tvb, rec)
  local packets, last = 0, nil
  for _, e in ipairs(rec.events) do
    if e.packet then
      packets = packets + 1
      last = e
      local from = e.from or e.last
      local t = tree:add(F.raw_packet, tvb(from, e.last - from + 1), e.packet)
      t:append_text(string.format(": %s, raw %d,%d", e.contact and "pen down" or "pen up", e.x,
        e.y))
      t:add(F.raw_contact, e.contact):set_generated()
      t:add(F.raw_x, e.x):set_generated()
      t:add(F.raw_y, e.y):set_generated()
      if e.started ~= rec.frame then t:add(F.raw_started, e.started):set_generated() end
    end
  end
  if packets == 0 then return "Raw samples: no complete packet" end
  return string.format("Raw samples: %d packet%s, %s at %d,%d", packets, packets == 1 and "" or "s",
    last.contact and "pen down" or "pen up", last.x, last.y)
end

local function renderReply(tree, tvb, rec)
  local r = rec.parsed
  local n = tvb:len()
  if n >= 1 then tree:add(F.report_id, tvb(0, 1)) end
  if r.length then tree:add(F.length, tvb(1, 1)) end
  if r.count > 0 then tree:add(F.payload, tvb(2, r.count)) end
  tree:add(F.reply, rec.reply):set_generated()
  if rec.raw then
    tree:add(F.mode, "raw"):set_generated()
    if rec.rawSince then tree:add(F.raw_since, rec.rawSince):set_generated() end
  end
  local info
  if rec.answers then
    local c = rec.answers.command
    tree:add(F.reply_to, rec.answers.frame):set_generated()
    tree:add(F.reply_time, nstime(rec.delay)):set_generated()
    tree:add(F.command, c.letters or "?"):set_generated()
    if c.index then tree:add(F.param, c.index):set_generated() end
    if rec.ack ~= nil then tree:add(F.ack, rec.ack):set_generated() end
    local subject = string.format("%s (%s)", c.mnemonic or "malformed command",
      milliseconds(rec.delay))
    if rec.reply == "acknowledgement" then
      info = "Acknowledgement of " .. subject
    elseif rec.reply == "value" then
      info = string.format("Value 0x%04X (%d) of %s", r.value, r.value, subject)
    elseif rec.reply == "no reply" then
      info = "No reply to " .. subject
    elseif rec.reply == "raw samples" then
      info = renderRawEvents(tree, tvb, rec) .. " after " .. subject
    else
      info = "Unknown reply to " .. subject .. ": " .. hex(r.payload)
    end
  elseif rec.reply == "raw samples" then
    info = renderRawEvents(tree, tvb, rec)
  elseif rec.reply == "none" then
    info = rec.raw and "No raw samples waiting" or "No reply waiting"
  else
    info = "Reply: " .. rec.reply
  end
  if r.value and rec.reply == "value" then
    tree:add(F.value, tvb(3, 4), r.value)
  end
  addProblems(tree, tvb, 0, rec.problems)
  return info
end

local function renderTouch(tree, tvb, rec)
  local n = tvb:len()
  if n >= 1 then tree:add(F.report_id, tvb(0, 1)) end
  addProblems(tree, tvb, 0, rec.problems)
  if not rec.accepted then
    if n > 0 then tree:add(F.data, tvb()) end
    return "Touch report dropped: " .. rec.dropped
  end
  local words = rec.contact and "contact" or "no contact"
  tree:add(F.status, tvb(1, 1)):append_text(string.format(" (%s, as the driver reads it)", words))
  tree:add(F.touch, rec.contact):set_generated()
  tree:add_le(F.x, tvb(2, 2))
  tree:add_le(F.y, tvb(4, 2))
  tree:add(utp, string.format("The driver injects mouse_event 0x%04X at %d, %d, then 0x%04X",
    rec.contact and 0x8002 or 0x8004, rec.x * 16, rec.y * 16, rec.contact and 0x8003 or 0x8005))
    :set_generated()
  return string.format("Touch: pen %s at %d,%d", rec.contact and "down" or "up", rec.x, rec.y)
end

local function render(tvb, pinfo, tree, rec, foundBy)
  local root = tvb:len() > 0 and tree:add(utp, tvb()) or tree:add(utp)
  root:add(F.identified, foundBy):set_generated()
  local info
  if rec.kind == "command" then
    info = renderCommand(root, tvb, rec)
  elseif rec.kind == "delivered" then
    root:add(F.delivered, rec.request.frame):set_generated()
    addProblems(root, tvb, 0, rec.problems)
    info = (rec.request.command.mnemonic or "Malformed command") ..
      (#rec.problems > 0 and " not delivered" or " delivered")
  elseif rec.kind == "read" then
    addProblems(root, tvb, 0, rec.problems)
    if rec.waiting then
      info = "Read the reply to " .. (rec.waiting.command.mnemonic or "the malformed command")
    else
      info = rec.raw and "Read raw samples" or "Read a reply"
    end
  elseif rec.kind == "reply" then
    info = renderReply(root, tvb, rec)
  else
    info = renderTouch(root, tvb, rec)
  end
  root:append_text(", " .. info)
  pinfo.cols.protocol = "UTP"
  pinfo.cols.info = info
end

-- ---- Registration --------------------------------------------------------------------

local preferred = {} -- "bus.address" of the devices the preference names

local function dissect(tvb, pinfo, tree, foundBy)
  local usb = usbRecord(pinfo)
  if not usb then return 0 end
  local rec
  if pinfo.visited then
    rec = records[pinfo.number]
  else
    rec = analyse(tvb, pinfo, usb)
    records[pinfo.number] = rec or false
  end
  if not rec then return 0 end
  render(tvb, pinfo, tree, rec, foundBy or (preferred[usb.key] and "the preference utp.devices")
    or "its vendor and product ID")
  return math.max(tvb:len(), 1)
end

utp.dissector = function(tvb, pinfo, tree) return dissect(tvb, pinfo, tree) end

local productTable = DissectorTable.get("usb.product")
for _, id in ipairs(PRODUCTS) do
  productTable:add(id[1] * 65536 + id[2], utp)
end

-- usb.device is keyed by bus << 16 | address.
local deviceTable = DissectorTable.get("usb.device")
local deviceKeys = {}

utp.prefs_changed = function()
  for _, key in ipairs(deviceKeys) do deviceTable:remove(key, utp) end
  deviceKeys, preferred = {}, {}
  for bus, address in utp.prefs.devices:gmatch("(%d+)%.(%d+)") do
    local key = tonumber(bus) * 65536 + tonumber(address)
    deviceKeys[#deviceKeys + 1] = key
    preferred[string.format("%d.%d", bus, address)] = true
    deviceTable:add(key, utp)
  end
end

-- Without its IDs: a well-formed command of the language on SET_REPORT shows the
-- controller, and from that frame on its traffic is decoded.
local function learnedSince(usb, pinfo)
  local since = learned[usb.key]
  return since and pinfo.number >= since
end

local function heuristicControl(tvb, pinfo, tree)
  local usb = usbRecord(pinfo)
  if not usb then return false end
  if not learnedSince(usb, pinfo) then
    if pinfo.visited or not usb.submit or usb.endpoint ~= 0 or requestKind(usb, tvb) ~= "command"
    then
      return false
    end
    if not parseCommand(tvb:raw(SETUP_SIZE)).valid then return false end
    learned[usb.key] = pinfo.number
  end
  return dissect(tvb, pinfo, tree,
    string.format("its commands (the first in frame %d)", learned[usb.key])) > 0
end

local function heuristicInterrupt(tvb, pinfo, tree)
  local usb = usbRecord(pinfo)
  if not usb or not learnedSince(usb, pinfo) then return false end
  return dissect(tvb, pinfo, tree,
    string.format("its commands (the first in frame %d)", learned[usb.key])) > 0
end

utp:register_heuristic("usb.control", heuristicControl)
utp:register_heuristic("usb.interrupt", heuristicInterrupt)

-- ---- Statistics: the table writes ------------------------------------------------------

local function tableWriteLine(g)
  local missing = {}
  for index = 0, TABLE_LAST do
    if not g.outcome[index] then missing[#missing + 1] = string.format("0x%02X", index) end
  end
  local result
  if #missing == 0 then
    result = "the whole table acknowledged"
  elseif #missing > 8 then
    result = string.format("%d parameters not acknowledged, from %s", #missing, missing[1])
  else
    result = "not acknowledged: " .. table.concat(missing, " ")
  end
  return string.format("%-8s %6d %6d %9.3f %6d %7d %10d %12d  %s", g.device, g.first, g.last,
    g.lastTime - g.firstTime, g.writes, g.retries, g.parameters, g.acknowledged, result)
end

local function tableWriteReport()
  local lines = {
    "Table writes of the touch panel controller (runs of SP to parameters 0x00-0x31)",
    string.format("%-8s %6s %6s %9s %6s %7s %10s %12s  %s", "device", "first", "last",
      "seconds", "writes", "retries", "parameters", "acknowledged", "result"),
  }
  for _, g in ipairs(groups) do lines[#lines + 1] = tableWriteLine(g) end
  if #groups == 0 then lines[#lines + 1] = "(none)" end
  return table.concat(lines, "\n")
end

-- tshark calls a listener's draw after the last frame.
local listener = Listener.new("frame", nil)
function listener.draw()
  if utp.prefs.summary then print(tableWriteReport()) end
end

if gui_enabled() then
  register_menu("UTP table writes", function()
    TextWindow.new("UTP table writes"):set(tableWriteReport())
  end, MENU_STAT_UNSORTED) -- Wireshark 4.0 shows no MENU_STAT_GENERIC item of a script
end
