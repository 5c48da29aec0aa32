-- A component whose Update never returns.
local Runaway = {}
Runaway.__index = Runaway
function Runaway.new() return setmetatable({}, Runaway) end
function Runaway:Update()
    self.calls = (self.calls or 0) + 1
    Log("runaway update", self.calls)
    while true do end
end
return Runaway
