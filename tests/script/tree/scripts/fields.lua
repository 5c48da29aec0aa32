-- Editor fields of a value type and of an object type.
local Fields = {}
Fields.__index = Fields
Fields.__editorInfo = { fields = { offset = Vector3, target = RigidBody } }
function Fields.new(module, existing)
    Log("fields new", tostring(existing ~= nil))
    return setmetatable(existing or {}, Fields)
end
function Fields:OnEnable()
    Log("fields enabled", self.offset.y, tostring(self.target == nil), tostring(getmetatable(self) == Fields),
        tostring(getmetatable(Fields) == LuaComponent), type(rawget(self, "SetEnabled")))
end
return Fields
