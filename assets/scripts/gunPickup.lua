-- A gun lying on the ground: the player walking into its trigger gains `gun` (or its ammo) and
-- the pick-up leaves the scene.
local GunPickup = {}
GunPickup.__index = GunPickup
GunPickup.__editorInfo = { fields = { gun = Gun } }

function GunPickup.new(module, existing)
    return setmetatable(existing or {}, GunPickup)
end

function GunPickup:OnTriggerEnter(event)
    local other = event.bodyB:gameObject()
    if self.taken or other == nil or other.tag ~= "Player" then
        return
    end
    local player = other:GetComponent("PlayerController")
    if player == nil then
        return
    end
    self.taken = true
    player:AddGun(self.gun)
    self:gameObject():GetScene():RemoveGameObject(self:gameObject())
end

return GunPickup
