-- A component whose constructor never returns, also not when it catches errors.
return {
    new = function()
        while true do pcall(function() while true do end end) end
    end,
}
