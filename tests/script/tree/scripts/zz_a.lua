return { b = require("zz_b") }
