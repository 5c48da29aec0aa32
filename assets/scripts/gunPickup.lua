-- A gun lying on the ground: the player walking into its trigger gains `gun` (or its ammo).
local Pickup = require("pickup")

local GunPickup = {}
GunPickup.__index = GunPickup
GunPickup.__editorInfo = { fields = { gun = Gun } }

function GunPickup.new(module, existing)
    return setmetatable(existing or {}, GunPickup)
end

function GunPickup:OnTriggerEnter(event)
    local player = Pickup.TakenBy(self, event)
    if player ~= nil then
        player:AddGun(self.gun)
    end
end

return GunPickup
