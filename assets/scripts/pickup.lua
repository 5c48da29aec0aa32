-- What the pick-ups share: the player walking into a pick-up's trigger takes it once, and the
-- pick-up leaves the scene.
local Pickup = {}

-- The PlayerController of the player entering `pickup`'s trigger, or nil (someone else, or the
-- pick-up was taken already). A taken pick-up is removed from the scene.
function Pickup.TakenBy(pickup, event)
    local other = event.bodyB:gameObject()
    if pickup.taken or other == nil or other.tag ~= "Player" then
        return nil
    end
    local player = other:GetComponent("PlayerController")
    if player == nil then
        return nil
    end
    pickup.taken = true
    pickup:gameObject():GetScene():RemoveGameObject(pickup:gameObject())
    return player
end

return Pickup
