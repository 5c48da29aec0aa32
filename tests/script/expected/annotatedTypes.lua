---@meta

---@param x number
---@param y number
---@param z number
---@return Vector3
function vector(x, y, z) end

---@param a Object
---@return Object
function Instantiate(a) end


---@enum AnnotatedMode
AnnotatedMode = {
	Idle = 0,
	["Two Words"] = 2,
	["Back\\slash"] = -1,
}

---@class AnnotatedThing : Object
---@field speed number
---@field count integer
---@field weights number[]
---@field target ScriptProbe
AnnotatedThing = {}

---@param amount number
function AnnotatedThing:Boost(amount) end

---@param a integer
---@param b integer
---@return integer
function AnnotatedThing.Sum(a, b) end


