-- The host's globals as modules see them.
local module = {}
module.systemType = LuaSystem and "userdata" == type(LuaSystem)
module.hasInstantiate = type(Instantiate) == "function"
module.hasVector = type(vector) == "function" and length(vector(3, 4, 0)) == 5
leakedGlobal = 1
return module
