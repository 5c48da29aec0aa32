-- A box of grenades: the player walking into its trigger gains `grenadesPerPickup` grenades.
local Pickup = require("pickup")

local GrenadePickup = {}
GrenadePickup.__index = GrenadePickup

local grenadesPerPickup = 3

function GrenadePickup.new(module, existing)
    return setmetatable(existing or {}, GrenadePickup)
end

function GrenadePickup:OnTriggerEnter(event)
    local player = Pickup.TakenBy(self, event)
    if player ~= nil then
        player:AddGrenades(grenadesPerPickup)
    end
end

return GrenadePickup
