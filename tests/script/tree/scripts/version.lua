-- Rewritten by the reload test.
local Version = { number = 1 }
Version.__index = Version
function Version.new() return setmetatable({}, Version) end
function Version:OnEnable() Log("version", Version.number) end
function Version:OnDisable() Log("version off", Version.number) end
return Version
