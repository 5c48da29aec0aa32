-- A box of grenades: the player walking into its trigger gains `grenadesPerPickup` grenades and
-- the box leaves the scene.
local GrenadePickup = {}
GrenadePickup.__index = GrenadePickup

local grenadesPerPickup = 3

function GrenadePickup.new(module, existing)
    return setmetatable(existing or {}, GrenadePickup)
end

function GrenadePickup:OnTriggerEnter(event)
    local other = event.bodyB:gameObject()
    if self.taken or other == nil or other.tag ~= "Player" then
        return
    end
    local player = other:GetComponent("PlayerController")
    if player == nil then
        return
    end
    self.taken = true
    player:AddGrenades(grenadesPerPickup)
    self:gameObject():GetScene():RemoveGameObject(self:gameObject())
end

return GrenadePickup
