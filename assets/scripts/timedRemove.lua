-- Removes its game object from the scene `lifetime` seconds of game time after it was enabled.
local TimedRemove = {}
TimedRemove.__index = TimedRemove

local lifetime = 2

function TimedRemove.new(module, existing)
    return setmetatable(existing or {}, TimedRemove)
end

function TimedRemove:OnEnable()
    self.timeLeft = lifetime
end

function TimedRemove:Update()
    self.timeLeft = self.timeLeft - Time.deltaTime()
    if self.timeLeft <= 0 then
        self.timeLeft = math.huge
        self:gameObject():GetScene():RemoveGameObject(self:gameObject())
    end
end

return TimedRemove
