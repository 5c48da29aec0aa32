-- Moves its game object's rigid body along the editor field `velocity` and counts triggers.
local Mover = {}
Mover.__index = Mover
Mover.__editorInfo = { fields = { velocity = Vector3, notAType = 5 } }

function Mover.new(module, existing)
    local self = setmetatable({}, Mover)
    self.triggers = 0
    return self
end

function Mover:OnEnable()
    Log("mover enabled", self.velocity.x)
    self.body = self:gameObject():GetComponent("RigidBody")
end

function Mover:OnDisable()
    Log("mover disabled")
end

function Mover:Update()
    self.body:SetLinearVelocity(self.velocity)
end

function Mover:OnTriggerEnter(event)
    self.triggers = self.triggers + 1
    Log("trigger entered", event.bodyB:gameObject().tag, self.triggers)
end

return Mover
